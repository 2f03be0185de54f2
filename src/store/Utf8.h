#pragma once

// Utf8: what the store needs of UTF-8 dictionaries beyond splitting bytes:
// whether bytes are UTF-8 at all, case folding of names, and the name key
// that the sorted lists and the prefix search compare.
//
// Folding is Unicode's simple case folding, as QChar::toCaseFolded gives it,
// one code point at a time: «Σ», «σ» and «ς» are one letter, «ё» and «е» are
// two. A name compares as its folded code points, marks and all, so that
// «за́мок» and «замо́к» are two names.
//
// The name key is for ordering and prefix matching: the name composed (NFC),
// the combining acute and grave (U+0301, U+0300) that are left over dropped,
// then folded, and «ё» put right after «е» as in Windows-1251 dictionaries.
// A precomposed letter («é», «й», «ё») stays a letter of its own. ASCII,
// Latin, IPA, Greek and Cyrillic (below U+0590) take a fast path through
// tables; anything else goes through QString::normalized.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace utf8
{

/// Whether \a bytes are well-formed UTF-8 (no overlong forms, no surrogates,
/// nothing past U+10FFFF). \a multiByte, when given, tells whether they hold
/// at least one sequence of more than one byte.
bool isValid(QByteArrayView bytes, bool *multiByte = nullptr) noexcept;

/// next() for a sequence of three or four bytes, or a broken one.
char32_t nextOutsideTwoBytes(const unsigned char *&p, const unsigned char *end) noexcept;

/// The code point at \a p (before \a end), advancing \a p past it. A byte
/// that starts no well-formed sequence yields 0xDC00 + the byte, so that
/// broken bytes still compare by what they are.
inline char32_t next(const unsigned char *&p, const unsigned char *end) noexcept
{
    const unsigned char b = *p;
    if (b < 0x80) {
        ++p;
        return b;
    }
    if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
        const char32_t c = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
        p += 2;
        return c;
    }
    return nextOutsideTwoBytes(p, end);
}

/// Simple case folding of one code point.
char32_t fold(char32_t c) noexcept;

/// Whether \a a and \a b are one name without regard to case: their code
/// points equal after folding, one for one.
bool equalsFolded(QByteArrayView a, QByteArrayView b) noexcept;

/// A hash of the folded code points of \a name: equal for names that
/// equalsFolded calls equal.
std::uint64_t foldedHash(QByteArrayView name) noexcept;

/// Reads the key of a name (see above) one weight at a time. With \a folded
/// false the case is kept: the key of the prefix search's "letter for
/// letter".
class KeyReader
{
  public:
    KeyReader(QByteArrayView name, bool folded = true) noexcept;
    /// The next weight; -1 past the end.
    std::int32_t next() noexcept;
    /// Whether the character whose weight next() gave last is a capital:
    /// one that case folding changes.
    bool wasCapital() const noexcept { return capital_; }

  private:
    // Set on a weight of the slow path whose character is a capital.
    static constexpr std::int32_t kCapitalBit = std::int32_t(1) << 30;
    const unsigned char *p_;
    const unsigned char *end_;
    bool folded_;
    bool capital_ = false;
    // A name outside the fast path is read from its composed form here.
    std::vector<std::int32_t> slow_;
    std::size_t slowAt_ = 0;
    bool slow_path_ = false;
};

/// Whether \a c is read by the name key's fast path: a letter or sign below
/// U+0590 that is its own NFC and combines with nothing before it.
bool isFastStarter(char32_t c) noexcept;
/// What \a c (a fast starter) and the stress mark \a mark (U+0301 or
/// U+0300) compose to in NFC; 0 when they stay two.
char32_t composedWithStressMark(char32_t c, char32_t mark) noexcept;

/// \a name composed (NFC) with the stress marks U+0301 and U+0300 that are
/// left dropped: the spelling a marked synonym falls back to when no word is
/// spelled as it is. Empty when \a name holds no stress mark.
QByteArray withoutStressMarks(QByteArrayView name);

/// Compares the keys of \a a and \a b: <0, 0 or >0.
int compareKeys(QByteArrayView a, QByteArrayView b) noexcept;
/// Whether the key of \a name begins with the key of \a prefix; with
/// \a folded false, letter for letter (marks are still ignored).
bool keyStartsWith(QByteArrayView name, QByteArrayView prefix, bool folded = true) noexcept;
/// The first weights of the key of \a name packed into one number, 12 bits
/// each, one more than the weight so that a shorter name packs smaller: a
/// name whose key sorts before another's never packs larger.
std::uint64_t packedKey(QByteArrayView name) noexcept;
/// How many characters of a key packedKey packs.
inline constexpr int kPackedChars = 5;
/// packedKey(), and in \a capitals the capitals among the characters of
/// the key it packs: bit k set when character k is one.
std::uint64_t packedKey(QByteArrayView name, std::uint8_t &capitals) noexcept;
/// The capitals among the first \a chars (at most 32) characters of the key
/// of \a name, bit k for character k; \a length, when given, gets how many
/// characters of the key there were, \a chars at most.
std::uint32_t keyCapitals(QByteArrayView name, int chars, int *length = nullptr) noexcept;

} // namespace utf8
