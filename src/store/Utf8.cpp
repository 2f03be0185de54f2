// Utf8: the validator, the decoder, the fold table for the two-byte range
// and the name key with its fast path.
#include "Utf8.h"

#include "Cpu.h"
#include "Parallel.h"

#include <QChar>
#include <QList>
#include <QString>

#include <array>
#include <cstring>

namespace utf8
{

namespace
{

constexpr char32_t kAcute = 0x0301;
constexpr char32_t kGrave = 0x0300;
// Code points below this have their folding and their compositions with
// the two marks in tables.
constexpr char32_t kTableEnd = 0x0590;

bool isStressMark(char32_t c) noexcept
{
    return c == kAcute || c == kGrave;
}

// Code points that are their own NFC and never combine with what stands
// before them, so a name of them needs no normalization beyond composing
// the two marks: everything below the combining marks (ASCII, Latin, IPA)
// and Greek, Cyrillic and Armenian, less the few that NFC replaces and the
// Cyrillic combining signs.
} // namespace

bool isFastStarter(char32_t c) noexcept
{
    if (c < 0x0300)
        return true;
    if (c < 0x0370 || c >= kTableEnd)
        return false;
    return c != 0x0374 && c != 0x037E && c != 0x0387 && !(c >= 0x0483 && c <= 0x0489);
}

namespace
{

struct Tables {
    std::array<char16_t, 0x0800> fold{};
    // The composition of a code point with the grave [0] and the acute [1];
    // 0 where there is none.
    std::array<std::array<char32_t, kTableEnd>, 2> compose{};
};

const Tables &tables()
{
    static const Tables t = [] {
        Tables out;
        for (char32_t c = 0; c < out.fold.size(); ++c) {
            const char32_t f = QChar::toCaseFolded(c);
            // Simple folding keeps this range within itself; should a Qt
            // ever say otherwise, the code point stands for itself.
            out.fold[c] = char16_t(f < out.fold.size() ? f : c);
        }
        for (int m = 0; m < 2; ++m) {
            const char32_t mark = m == 0 ? kGrave : kAcute;
            for (char32_t c = 0x41; c < kTableEnd; ++c) {
                if (!isFastStarter(c))
                    continue;
                const char32_t pair[2] = {c, mark};
                const QString composed =
                    QString::fromUcs4(pair, 2).normalized(QString::NormalizationForm_C);
                const QList<uint> ucs = composed.toUcs4();
                if (ucs.size() == 1)
                    out.compose[m][c] = char32_t(ucs.front());
            }
        }
        return out;
    }();
    return t;
}

// Puts «ё» right after «е», as the Windows-1251 dictionaries sort it:
// «ж» to «ѐ» move up by one to make room.
std::int32_t weightOf(char32_t c) noexcept
{
    // Without a branch: which Cyrillic letter comes next is no bet.
    const auto moved = std::int32_t(c + char32_t(c - 0x0436 <= 0x0450 - 0x0436));
    return c == 0x0451 ? 0x0436 : moved;
}

} // namespace

namespace
{

// Checks the one sequence at \a p (before \a end), whose first byte is not
// ASCII, and moves past it; false when it is no well-formed UTF-8.
bool skipSequence(const unsigned char *&p, const unsigned char *end) noexcept
{
    const unsigned char b = *p;
    int more;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2;
        if (b == 0xE0)
            lo = 0xA0; // overlong
        else if (b == 0xED)
            hi = 0x9F; // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3;
        if (b == 0xF0)
            lo = 0x90; // overlong
        else if (b == 0xF4)
            hi = 0x8F; // past U+10FFFF
    } else {
        return false;
    }
    if (end - p <= more || p[1] < lo || p[1] > hi)
        return false;
    for (int k = 2; k <= more; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return false;
    }
    p += more + 1;
    return true;
}

// isValid over [p, end), which starts at a sequence's first byte.
bool validRange(const unsigned char *p, const unsigned char *end, bool &multi) noexcept
{
#if defined(LEXOMIR_BYTES16)
    // Sixteen bytes at a time while they hold only ASCII and two-byte
    // sequences, as Cyrillic, Greek and Latin text does: each lead byte
    // C2..DF is followed by a continuation byte, and every continuation
    // byte follows one. Anything else goes the byte-wise way.
    const cpu::Bytes16 continuationEnd = cpu::splat16(char(0xC0));
    const cpu::Bytes16 leadStart = cpu::splat16(char(0xC1));
    const cpu::Bytes16 leadEnd = cpu::splat16(char(0xE0));
    // Whether the last sixteen ended in a lead byte, whose continuation
    // byte then begins these.
    unsigned carry = 0;
    unsigned leads = 0;
    while (end - p >= 16) {
        const cpu::Bytes16 v = cpu::load16(reinterpret_cast<const char *>(p));
        const unsigned high = cpu::bits16(v);
        const unsigned continuation = cpu::bits16(cpu::lessSigned16(v, continuationEnd));
        const unsigned lead = cpu::bits16(
            cpu::and16(cpu::greaterSigned16(v, leadStart), cpu::lessSigned16(v, leadEnd)));
        if ((continuation | lead) == high) {
            if (continuation != (((lead << 1) | carry) & 0xFFFF))
                return false;
            leads |= lead;
            carry = lead >> 15;
            p += 16;
            continue;
        }
        // From the sequence that reaches into these sixteen on.
        const unsigned char *const stop = p + 16;
        p -= carry;
        carry = 0;
        while (p < stop) {
            if (*p < 0x80) {
                ++p;
                continue;
            }
            if (!skipSequence(p, end))
                return false;
            multi = true;
        }
    }
    p -= carry;
    multi = multi || leads != 0;
#endif
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (!skipSequence(p, end))
            return false;
        multi = true;
    }
    return true;
}

} // namespace

bool isValid(QByteArrayView bytes, bool *multiByte) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    bool multi = false;
    bool valid = true;
    const auto size = std::size_t(bytes.size());
    if (parallel::worthAThreadForBytes(size)) {
        // Halves split where a sequence starts: no continuation byte there,
        // so each half is valid exactly when its sequences are.
        const unsigned char *mid = p + size / 2;
        for (int k = 0; k < 3 && mid > p && (*mid & 0xC0) == 0x80; ++k)
            --mid;
        bool secondMulti = false;
        bool secondValid = true;
        try {
            parallel::both([&] { secondValid = validRange(mid, end, secondMulti); },
                           [&] { valid = validRange(p, mid, multi); });
        } catch (...) {
            // No thread to be had: one pass instead.
            multi = false;
            valid = validRange(p, end, multi);
            secondValid = true;
            secondMulti = false;
        }
        valid = valid && secondValid;
        multi = multi || secondMulti;
    } else {
        valid = validRange(p, end, multi);
    }
    if (valid && multiByte)
        *multiByte = multi;
    return valid;
}

char32_t nextOutsideTwoBytes(const unsigned char *&p, const unsigned char *end) noexcept
{
    const unsigned char b = *p;
    const std::ptrdiff_t left = end - p;
    if (b >= 0xE0 && b <= 0xEF && left >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
        const char32_t c =
            (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        if (c >= 0x0800 && (c < 0xD800 || c > 0xDFFF)) {
            p += 3;
            return c;
        }
    }
    if (b >= 0xF0 && b <= 0xF4 && left >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
        (p[3] & 0xC0) == 0x80) {
        const char32_t c = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                           (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            p += 4;
            return c;
        }
    }
    ++p;
    return 0xDC00 + b;
}

char32_t fold(char32_t c) noexcept
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    if (c < 0x0800)
        return tables().fold[c];
    return QChar::toCaseFolded(c);
}

namespace
{

// The folded code point at \a p, moving past it: ASCII and the two-byte
// range straight from the table.
inline char32_t foldedNext(const Tables &t, const unsigned char *&p,
                           const unsigned char *end) noexcept
{
    const unsigned char b = *p;
    if (b < 0x80) {
        ++p;
        return t.fold[b];
    }
    if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
        const char32_t c = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
        p += 2;
        return t.fold[c];
    }
    return fold(next(p, end));
}

} // namespace

bool equalsFolded(QByteArrayView a, QByteArrayView b) noexcept
{
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), std::size_t(a.size())) == 0)
        return true;
    const auto *p = reinterpret_cast<const unsigned char *>(a.data());
    const auto *q = reinterpret_cast<const unsigned char *>(b.data());
    const unsigned char *const pEnd = p + a.size();
    const unsigned char *const qEnd = q + b.size();
    const Tables &t = tables();
    while (p < pEnd && q < qEnd) {
        // Equal ASCII bytes need no decoding.
        if (*p == *q && *p < 0x80) {
            ++p;
            ++q;
            continue;
        }
        if (foldedNext(t, p, pEnd) != foldedNext(t, q, qEnd))
            return false;
    }
    return p == pEnd && q == qEnd;
}

std::uint64_t foldedHash(QByteArrayView name) noexcept
{
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    const unsigned char *const end = p + name.size();
    std::uint64_t h = 0x243F6A8885A308D3ULL;
    // Four code points of 16 bits to a step, as many steps as the code
    // page's eight bytes take for a Cyrillic name; the few past U+FFFF fold
    // their top bits into the low ones, which only makes a collision that
    // the compare settles.
    const Tables &t = tables();
    std::uint64_t w = 0;
    int held = 0;
    while (p < end) {
        const char32_t c = foldedNext(t, p, end);
        w = (w << 16) | ((c ^ (c >> 16)) & 0xFFFF);
        if (++held == 4) {
            h = (h ^ w) * kMul;
            h ^= h >> 29;
            w = 0;
            held = 0;
        }
    }
    if (held) {
        h = (h ^ w ^ (std::uint64_t(held) << 62)) * kMul;
        h ^= h >> 29;
    }
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    return (h & ~std::uint64_t(0xFFFF)) | 0x10000;
}

KeyReader::KeyReader(QByteArrayView name, bool folded) noexcept
    : p_(reinterpret_cast<const unsigned char *>(name.data())), end_(p_ + name.size()),
      folded_(folded)
{
}

std::int32_t KeyReader::next() noexcept
{
    if (slow_path_) {
        if (slowAt_ >= slow_.size())
            return -1;
        const std::int32_t w = slow_[slowAt_++];
        capital_ = (w & kCapitalBit) != 0;
        return w & ~kCapitalBit;
    }
    const Tables &t = tables();
    for (;;) {
        if (p_ >= end_)
            return -1;
        const unsigned char *const at = p_;
        char32_t c = utf8::next(p_, end_);
        // A mark that composed with nothing before it is dropped.
        if (isStressMark(c))
            continue;
        bool slow = !isFastStarter(c);
        // The marks that follow compose with it where NFC would, until one
        // does not, which blocks the rest; any other mark after it may
        // change it, which only the slow path knows.
        bool blocked = false;
        const unsigned char *q = p_;
        while (!slow && q < end_) {
            // ASCII, Latin, IPA and most of Cyrillic start with these bytes:
            // a starter, the end of the marks.
            const unsigned char lead = *q;
            if (lead < 0xCC || lead == 0xD0 || lead == 0xD1)
                break;
            const unsigned char *r = q;
            const char32_t m = utf8::next(r, end_);
            if (!isStressMark(m)) {
                slow = !isFastStarter(m);
                break;
            }
            if (!blocked) {
                if (c >= kTableEnd) {
                    slow = true;
                    break;
                }
                const char32_t composed = t.compose[m == kAcute ? 1 : 0][c];
                if (composed)
                    c = composed;
                else
                    blocked = true;
            }
            q = r;
        }
        p_ = q;
        if (slow) {
            // Read the rest of the name from its composed form; what came
            // before \a at was read alike either way.
            const QString rest = QString::fromUtf8(reinterpret_cast<const char *>(at), end_ - at)
                                     .normalized(QString::NormalizationForm_C);
            for (const uint u : rest.toUcs4()) {
                if (isStressMark(u))
                    continue;
                const char32_t f = fold(u);
                slow_.push_back(weightOf(folded_ ? f : u) | (f != u ? kCapitalBit : 0));
            }
            slow_path_ = true;
            return next();
        }
        const char32_t f = c < 0x0800 ? t.fold[c] : fold(c);
        capital_ = f != c;
        return weightOf(folded_ ? f : c);
    }
}

char32_t composedWithStressMark(char32_t c, char32_t mark) noexcept
{
    if (c >= kTableEnd || !isStressMark(mark))
        return 0;
    return tables().compose[mark == kAcute ? 1 : 0][c];
}

QByteArray withoutStressMarks(QByteArrayView name)
{
    // U+0300 and U+0301 are CC 80 and CC 81 in UTF-8.
    if (!name.contains("\xCC\x80") && !name.contains("\xCC\x81"))
        return {};
    QString text = QString::fromUtf8(name).normalized(QString::NormalizationForm_C);
    text.remove(QChar(kAcute)).remove(QChar(kGrave));
    return text.toUtf8();
}

int compareKeys(QByteArrayView a, QByteArrayView b) noexcept
{
    KeyReader ra(a);
    KeyReader rb(b);
    for (;;) {
        const std::int32_t wa = ra.next();
        const std::int32_t wb = rb.next();
        if (wa != wb)
            return wa < wb ? -1 : 1;
        if (wa < 0)
            return 0;
    }
}

bool keyStartsWith(QByteArrayView name, QByteArrayView prefix, bool folded) noexcept
{
    KeyReader rn(name, folded);
    KeyReader rp(prefix, folded);
    for (;;) {
        const std::int32_t wp = rp.next();
        if (wp < 0)
            return true;
        if (rn.next() != wp)
            return false;
    }
}

namespace
{

// packedKey, with the capitals' bits when \a kCapitals.
template <bool kCapitals>
std::uint64_t packKey(QByteArrayView name, std::uint8_t *capitals) noexcept
{
    constexpr int kBits = 12;
    constexpr std::int32_t kEscape = (1 << kBits) - 1;
    static_assert(kPackedChars == 64 / kBits);
    KeyReader r(name);
    std::uint64_t key = 0;
    bool ended = false;
    bool escaped = false;
    unsigned bits = 0;
    int read = 0;
    for (int k = 0; k < kPackedChars; ++k) {
        std::int32_t code = 0;
        if (!ended) {
            const std::int32_t w = r.next();
            if (w < 0) {
                ended = true;
            } else {
                if constexpr (kCapitals)
                    bits |= unsigned(r.wasCapital()) << read;
                ++read;
                if (w + 1 >= kEscape) {
                    // A weight too large for its bits: the names that share
                    // it here compare in full.
                    code = kEscape;
                    ended = true;
                    escaped = true;
                } else {
                    code = w + 1;
                }
            }
        }
        key = (key << kBits) | std::uint64_t(code);
    }
    if constexpr (kCapitals) {
        // The capitals past an escape still count.
        for (; escaped && read < kPackedChars && r.next() >= 0; ++read)
            bits |= unsigned(r.wasCapital()) << read;
        *capitals = std::uint8_t(bits);
    }
    return key;
}

} // namespace

std::uint64_t packedKey(QByteArrayView name) noexcept
{
    return packKey<false>(name, nullptr);
}

std::uint64_t packedKey(QByteArrayView name, std::uint8_t &capitals) noexcept
{
    return packKey<true>(name, &capitals);
}

std::uint32_t keyCapitals(QByteArrayView name, int chars, int *length) noexcept
{
    KeyReader r(name);
    std::uint32_t bits = 0;
    int k = 0;
    for (; k < chars && r.next() >= 0; ++k)
        bits |= std::uint32_t(r.wasCapital()) << k;
    if (length)
        *length = k;
    return bits;
}

} // namespace utf8
