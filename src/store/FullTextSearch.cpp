// FullTextSearch: the scan over runs of lines that lie one after the other in
// memory, the test of where a candidate stands in its line, and the split of
// a big dictionary over two threads.
//
// The file's divisions:
//   - the letters a folded letter stands for, and the fields: Variants,
//     variantsOf, fieldOf
//   - Scanner: the runs of lines, the candidates sixteen bytes at a time,
//     where in a line the text stands, the lines found turned into hits
//   - Needle and Hits: the text asked for, the hits in pieces
//   - findIn, findAll: a range of lines, and the whole on two threads
//   - what a hit shows: shownText, entryName, shownTextOf, entryNameText
#include "FullTextSearch.h"

#include "Codec.h"
#include "Cp1251.h"
#include "Cpu.h"
#include "Dictionary.h"
#include "Parallel.h"
#include "UninitVector.h"
#include "Utf8.h"

#include <QChar>
#include <QList>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace fulltext
{

namespace
{

using Flag = DictSnapshot::Flag;

// The bytes that fold to one folded byte: itself and at most one capital.
struct Variants {
    unsigned char a;
    unsigned char b;
};

Variants variantsOf(unsigned char folded)
{
    Variants v{folded, folded};
    const auto &f = cp1251::foldTable();
    for (int b = 0; b < 256; ++b) {
        if (f[std::size_t(b)] == folded && b != folded)
            v.b = static_cast<unsigned char>(b);
    }
    return v;
}

// The most spellings a needle's first letter is looked for in (see
// Needle::firstSpellings): more than any letter has.
constexpr std::size_t kMostSpellings = 16;

constexpr char32_t kAcute = 0x0301;
constexpr char32_t kGrave = 0x0300;

bool isStressMark(char32_t c) noexcept
{
    return c == kAcute || c == kGrave;
}

// Reads one letter of UTF-8 text at \a p (before \a end) as the search
// compares letters, and moves past it: a starter with the marks that follow
// it, composed as NFC composes them, the stress marks then dropped and the
// rest folded, into \a out (nothing for a stress mark on its own; more than
// one code point where NFC leaves other marks). A letter below U+0590 with
// stress marks only, as Russian, Latin, Greek and IPA text has, is read
// through the tables; any other goes through QString::normalized.
inline void readLetter(const unsigned char *&p, const unsigned char *end,
                       std::vector<char32_t> &out)
{
    const unsigned char *const at = p;
    char32_t c = utf8::next(p, end);
    if (c >= 0xDC80 && c <= 0xDCFF) {
        // A byte that is no UTF-8 stands for itself.
        out.push_back(c);
        return;
    }
    if (isStressMark(c))
        return;
    bool slow = !utf8::isFastStarter(c);
    bool blocked = false;
    while (p < end) {
        // ASCII, Latin, IPA and most of Cyrillic start with these bytes:
        // a starter, the end of the letter.
        const unsigned char lead = *p;
        if (lead < 0xCC || lead == 0xD0 || lead == 0xD1)
            break;
        const unsigned char *q = p;
        const char32_t m = utf8::next(q, end);
        if (isStressMark(m)) {
            if (!blocked && !slow) {
                const char32_t composed = utf8::composedWithStressMark(c, m);
                if (composed)
                    c = composed;
                else
                    blocked = true;
            }
        } else if (QChar::isMark(m)) {
            slow = true;
        } else {
            break;
        }
        p = q;
    }
    if (!slow) {
        out.push_back(utf8::fold(c));
        return;
    }
    const QString letter = QString::fromUtf8(reinterpret_cast<const char *>(at), p - at)
                               .normalized(QString::NormalizationForm_C);
    for (const uint u : letter.toUcs4()) {
        if (!isStressMark(u))
            out.push_back(utf8::fold(u));
    }
}

Field fieldOf(DictSnapshot::Field field)
{
    switch (field) {
    case DictSnapshot::Field::Meaning:
        return Field::Meaning;
    case DictSnapshot::Field::Synonyms:
        return Field::Synonyms;
    case DictSnapshot::Field::Antonyms:
        return Field::Antonyms;
    default:
        return Field::Explanation;
    }
}

// A line the text was found in, before what the line is to the dictionary
// is known: where in its name and where in its value.
struct Found {
    const char *start;
    std::uint32_t line;
    std::uint32_t length;
    std::uint32_t nameLength;
    std::uint32_t inName;    // kNone: not in the name
    std::uint32_t inValue;   // kNone: not in the value, inside an item
    std::uint32_t inNameEnd; // where the text found in the name ends
};
constexpr std::uint32_t kNone = DictSnapshot::kNone;

// Lines scanned before the lines found in them are looked up: few enough
// that what was found stays in the cache.
constexpr qsizetype kChunk = 4096;

// How a text is matched in the bytes of one encoding: where it may start
// (candidate), where a match that starts there ends (matchEnd), and the
// fewest bytes a match takes (minLength). The scan is the same for both.
template <class Codec> class Matcher;

// Windows-1251: one byte a letter, folded by the table; a candidate's first
// and last letters are tested in both cases sixteen places a step.
template <> class Matcher<codec::Cp1251>
{
  public:
    explicit Matcher(const Needle &needle)
        : n_(reinterpret_cast<const unsigned char *>(needle.folded().constData())),
          m_(needle.size()), first_(variantsOf(n_[0])), last_(variantsOf(n_[m_ - 1]))
    {
    }

    qsizetype minLength() const noexcept { return m_; }

    // The first place in [p, end) where the text may start, judged by its
    // first and last letters; null when there is none.
    const char *candidate(const char *p, const char *end) const noexcept
    {
        return m_ == 1 ? candidateOf<true>(p, end) : candidateOf<false>(p, end);
    }

    // The end of the text that starts at \a p (a candidate), or null.
    const char *matchEnd(const char *p, const char *stop) const noexcept
    {
        if (p + m_ > stop)
            return nullptr;
        return matchesAt(p) ? p + m_ : nullptr;
    }

    // Whether [p, stop) is one letter.
    static bool oneLetter(const char *p, const char *stop) noexcept { return p + 1 == stop; }

  private:
    bool matchesAt(const char *p) const noexcept
    {
        // A candidate's first and last letters match already: a text of one
        // or two letters, as typed first, is found without the fold table.
        if (m_ <= 2)
            return true;
        const auto &f = cp1251::foldTable();
        for (qsizetype k = 1; k < m_ - 1; ++k) {
            if (f[static_cast<unsigned char>(p[k])] != n_[k])
                return false;
        }
        return true;
    }

    template <bool oneLetter> const char *candidateOf(const char *p, const char *end) const noexcept
    {
        const qsizetype tail = m_ - 1;
#if defined(LEXOMIR_BYTES16)
        const cpu::Bytes16 fa = cpu::splat16(char(first_.a));
        const cpu::Bytes16 fb = cpu::splat16(char(first_.b));
        const cpu::Bytes16 la = cpu::splat16(char(last_.a));
        const cpu::Bytes16 lb = cpu::splat16(char(last_.b));
        // The places among sixteen from q where the text may start.
        const auto test = [&](const char *q) {
            cpu::Bytes16 hit = cpu::eitherOf16(cpu::load16(q), fa, fb);
            if constexpr (!oneLetter)
                hit = cpu::and16(hit, cpu::eitherOf16(cpu::load16(q + tail), la, lb));
            return cpu::bits16(hit);
        };
        // Thirty-two places a step while the text is found nowhere, as
        // most of a file is for most texts.
        while (end - p >= 32 + tail) {
            const unsigned mask = test(p) | test(p + 16) << 16;
            if (mask)
                return p + std::countr_zero(mask);
            p += 32;
        }
        while (end - p >= 16 + tail) {
            if (const unsigned mask = test(p))
                return p + std::countr_zero(mask);
            p += 16;
        }
#endif
        for (; end - p >= m_; ++p) {
            const auto c = static_cast<unsigned char>(p[0]);
            const auto d = static_cast<unsigned char>(p[tail]);
            if ((c == first_.a || c == first_.b) && (d == last_.a || d == last_.b))
                return p;
        }
        return nullptr;
    }

    const unsigned char *n_;
    qsizetype m_;
    Variants first_;
    Variants last_;
};

// UTF-8: letters as the needle holds them (see readLetters), so the stress
// marks in the line and in the text fall out and the span found takes in
// the marks on its letters. A candidate is a place that begins with the
// first one or two bytes of a spelling the first letter may have there.
template <> class Matcher<codec::Utf8>
{
  public:
    explicit Matcher(const Needle &needle)
        : key_(needle.letters()), firsts_(needle.firstSpellings()),
          nexts_(needle.secondSpellings()), thirds_(needle.thirdSpellings())
    {
        letters_.reserve(8);
        // The second letter is tested where the first ends, for the
        // spellings of the first as long as the needle's own.
        nextAt_ = nexts_.empty() ? 0 : firsts_.front().length;
        thirdAfter_ = thirds_.empty() ? 0 : nexts_.front().length;
#if defined(LEXOMIR_BYTES16)
        for (std::size_t i = 0; i < firsts_.size(); ++i) {
            leads_[i] = cpu::splat16(char(firsts_[i].lead));
            seconds_[i] = cpu::splat16(char(firsts_[i].second));
        }
        for (std::size_t i = 0; i < nexts_.size(); ++i) {
            nextLeads_[i] = cpu::splat16(char(nexts_[i].lead));
            nextSeconds_[i] = cpu::splat16(char(nexts_[i].second));
        }
        for (std::size_t i = 0; i < thirds_.size(); ++i) {
            thirdLeads_[i] = cpu::splat16(char(thirds_[i].lead));
            thirdSeconds_[i] = cpu::splat16(char(thirds_[i].second));
        }
#endif
    }

    qsizetype minLength() const noexcept
    {
        return qsizetype(key_.size());
    }

    const char *candidate(const char *p, const char *end) const noexcept
    {
        const std::size_t count = firsts_.size();
#if defined(LEXOMIR_BYTES16)
        const cpu::Bytes16 *const leads = leads_;
        const cpu::Bytes16 *const seconds = seconds_;
        while (end - p >= 17) {
            const cpu::Bytes16 here = cpu::load16(p);
            const cpu::Bytes16 after = cpu::load16(p + 1);
            // Spellings as long as nextAt_ have their second letter tested;
            // the few others (a letter that folds from another block) not.
            cpu::Bytes16 tested = cpu::splat16(0);
            cpu::Bytes16 untested = cpu::splat16(0);
            for (std::size_t i = 0; i < count; ++i) {
                const cpu::Bytes16 lead = cpu::equal16(here, leads[i]);
                const cpu::Bytes16 hit =
                    firsts_[i].oneByte ? lead : cpu::and16(lead, cpu::equal16(after, seconds[i]));
                if (nextAt_ && firsts_[i].length == nextAt_)
                    tested = cpu::or16(tested, hit);
                else
                    untested = cpu::or16(untested, hit);
            }
            unsigned mask = cpu::bits16(tested);
            if (mask && end - p >= 17 + nextAt_ + thirdAfter_)
                mask &= nextMask(p + nextAt_);
            mask |= cpu::bits16(untested);
            if (mask)
                return p + std::countr_zero(mask);
            p += 16;
        }
#endif
        for (; p < end; ++p) {
            const auto c = static_cast<unsigned char>(p[0]);
            for (std::size_t i = 0; i < count; ++i) {
                if (c != firsts_[i].lead)
                    continue;
                if (firsts_[i].oneByte ||
                    (end - p >= 2 && static_cast<unsigned char>(p[1]) == firsts_[i].second))
                    return p;
            }
        }
        return nullptr;
    }

    const char *matchEnd(const char *p, const char *stop) const noexcept
    {
        auto *q = reinterpret_cast<const unsigned char *>(p);
        const auto *end = reinterpret_cast<const unsigned char *>(stop);
        std::size_t k = 0;
        while (k < key_.size()) {
            if (q >= end)
                return nullptr;
            // Most letters are one or two bytes with no mark after them:
            // compared here, without the general reader.
            const unsigned char b = *q;
            char32_t c = 0;
            const unsigned char *r = q;
            if (b < 0x80) {
                c = b;
                r = q + 1;
            } else if (b >= 0xC2 && b <= 0xDF && end - q >= 2 && (q[1] & 0xC0) == 0x80) {
                c = (char32_t(b & 0x1F) << 6) | (q[1] & 0x3F);
                r = q + 2;
            }
            if (r != q && (r >= end || *r < 0xCC || *r == 0xD0 || *r == 0xD1) &&
                utf8::isFastStarter(c)) {
                if (utf8::fold(c) != key_[k])
                    return nullptr;
                ++k;
                q = r;
                continue;
            }
            letters_.clear();
            readLetter(q, end, letters_);
            for (const char32_t c : letters_) {
                if (k >= key_.size() || c != key_[k])
                    return nullptr;
                ++k;
            }
        }
        return reinterpret_cast<const char *>(q);
    }

#if defined(LEXOMIR_BYTES16)
    // The places among sixteen from \a q where the second letter may begin,
    // or a mark may stand between it and the first: every mark's first byte
    // is CC or above, as are some letters, but never D0 or D1 (Cyrillic).
    unsigned nextMask(const char *q) const noexcept
    {
        const Near second = letterAt(q, nexts_, nextLeads_, nextSeconds_, thirdAfter_);
        if (!thirdAfter_)
            return second.spelt | second.other | second.mark;
        // The third letter where a second as long as the needle's ends.
        const Near third = letterAt(q + thirdAfter_, thirds_, thirdLeads_, thirdSeconds_, 0);
        return second.mark | second.other |
               (second.spelt & (third.spelt | third.other | third.mark));
    }

    // Where among sixteen from \a q one of \a spellings begins (spelt: one
    // \a length bytes long, other: any other), or a mark stands: every
    // mark's first byte is CC or above, as are some letters, but never D0
    // or D1 (Cyrillic).
    struct Near {
        unsigned spelt = 0;
        unsigned other = 0;
        unsigned mark = 0;
    };
    static Near letterAt(const char *q, const std::vector<Needle::Spelling> &spellings,
                         const cpu::Bytes16 *leads, const cpu::Bytes16 *seconds,
                         qsizetype length) noexcept
    {
        const cpu::Bytes16 here = cpu::load16(q);
        const cpu::Bytes16 after = cpu::load16(q + 1);
        const unsigned high = cpu::bits16(here);
        const unsigned fromCC = cpu::bits16(cpu::greaterSigned16(here, cpu::splat16(char(0xCB))));
        const unsigned cyrillic =
            cpu::bits16(cpu::eitherOf16(here, cpu::splat16(char(0xD0)), cpu::splat16(char(0xD1))));
        Near near;
        near.mark = high & fromCC & ~cyrillic & 0xFFFF;
        for (std::size_t j = 0; j < spellings.size(); ++j) {
            const cpu::Bytes16 lead = cpu::equal16(here, leads[j]);
            const unsigned hit = cpu::bits16(
                spellings[j].oneByte ? lead : cpu::and16(lead, cpu::equal16(after, seconds[j])));
            (length && spellings[j].length == length ? near.spelt : near.other) |= hit;
        }
        return near;
    }
#endif

    // Whether [p, stop) is one code point, as the list's last item counts.
    static bool oneLetter(const char *p, const char *stop) noexcept
    {
        const auto *q = reinterpret_cast<const unsigned char *>(p);
        utf8::next(q, reinterpret_cast<const unsigned char *>(stop));
        return reinterpret_cast<const char *>(q) == stop;
    }

  private:
    const std::vector<char32_t> &key_;
    const std::vector<Needle::Spelling> &firsts_;
    // The letters of the one cluster read last; kept to save allocations.
    mutable std::vector<char32_t> letters_;
    const std::vector<Needle::Spelling> &nexts_;
    const std::vector<Needle::Spelling> &thirds_;
    // Where the second letter begins after the first; 0: not tested.
    qsizetype nextAt_ = 0;
    // Where the third begins after the second; 0: not tested.
    qsizetype thirdAfter_ = 0;
#if defined(LEXOMIR_BYTES16)
    cpu::Bytes16 leads_[kMostSpellings];
    cpu::Bytes16 seconds_[kMostSpellings];
    cpu::Bytes16 nextLeads_[kMostSpellings];
    cpu::Bytes16 nextSeconds_[kMostSpellings];
    cpu::Bytes16 thirdLeads_[kMostSpellings];
    cpu::Bytes16 thirdSeconds_[kMostSpellings];
#endif
};

template <class Codec> class Scanner
{
  public:
    Scanner(const DictSnapshot &snapshot, const Needle &needle, UninitVector<Hit> &out)
        : snap_(snapshot), lines_(snapshot.lines()), match_(needle), m_(match_.minLength()),
          valuesCount_(!needle.holdsSemicolon()), out_(out),
          fileData_(snapshot.lines().fileBytes().constData()),
          changedData_(snapshot.lines().changedBytes().constData()),
          fileSize_(std::uint32_t(snapshot.lines().fileBytes().size()))
    {
    }

    void scan(qsizetype from, qsizetype to, const std::atomic<bool> *cancel)
    {
        for (qsizetype chunk = from; chunk < to; chunk += kChunk) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            scanLines(chunk, std::min(to, chunk + kChunk));
            resolve();
            if (chunk == from && to - from > 2 * kChunk)
                reserveFor(to - from, kChunk);
        }
    }

  private:
    // Room for the hits that \a lines lines will find at the rate of the
    // first \a seen, and a little more: grown by doubling, the millions of
    // hits of a text found everywhere were copied on the way.
    void reserveFor(qsizetype lines, qsizetype seen)
    {
        const auto expected =
            std::size_t(double(out_.size()) * double(lines) / double(seen) * 1.05);
        if (expected > out_.capacity())
            out_.reserve(expected + 64);
    }

    // Where line \a i starts in memory, from its start alone: a line's end
    // is found only where the text may stand in it.
    const char *startPointer(qsizetype i) const noexcept
    {
        const std::uint32_t s = lines_.startOf(i);
        return s < fileSize_ ? fileData_ + s : changedData_ + (s - fileSize_);
    }

    void scanLines(qsizetype from, qsizetype to)
    {
        qsizetype i = from;
        while (i < to) {
            // A run: lines that start one after another in one buffer, as a
            // file just loaded holds them. Bytes between two of them that
            // no line of the run holds (a terminator, a line taken out since)
            // are read too, but the text found there is skipped, and a text
            // without line breaks cannot match across two lines.
            const std::uint32_t head = lines_.startOf(i);
            const bool inFile = head < fileSize_;
            std::uint32_t previous = head;
            qsizetype j = i + 1;
            for (; j < to; ++j) {
                const std::uint32_t next = lines_.startOf(j);
                if (next <= previous || (next < fileSize_) != inFile)
                    break;
                previous = next;
            }
            const QByteArrayView last = lines_.line(j - 1);
            scanRun(i, j, startPointer(i), last.data() + last.size());
            i = j;
        }
    }

    // Notes the first place in each line's name where the text stands whole
    // inside the name, and the first in its value where it stands inside an
    // item. Which of them an entry shows is decided afterwards, for the
    // lines noted only.
    void scanRun(qsizetype line, qsizetype lineEnd, const char *p, const char *end)
    {
        QByteArrayView current = lines_.line(line);
        const char *nextStart = line + 1 < lineEnd ? startPointer(line + 1) : end;
        qsizetype nameLength = -2; // of the current line once asked for; -1: no "="
        while ((p = match_.candidate(p, end)) != nullptr) {
            if (p >= nextStart) {
                // Only the starts are read on the way: the line's end is
                // found once the text may stand in it.
                do {
                    ++line;
                    nextStart = line + 1 < lineEnd ? startPointer(line + 1) : end;
                } while (p >= nextStart);
                current = lines_.line(line);
                nameLength = -2;
            }
            const char *start = current.data();
            const char *stop = start + current.size();
            if (p >= stop) { // after the line's end, before the next line
                p = nextStart;
                continue;
            }
            if (p + m_ > stop) { // runs past the line's end
                p = stop;
                continue;
            }
            if (nameLength == -2) {
                const void *eq = std::memchr(start, '=', std::size_t(current.size()));
                nameLength = eq ? static_cast<const char *>(eq) - start : -1;
            }
            if (nameLength < 0) { // no entry shows a line without "="
                p = stop;
                continue;
            }
            const char *valueStart = start + nameLength + 1;
            const char *afterName = valuesCount_ ? valueStart : stop;
            if (p < start + nameLength) {
                if (p + m_ > start + nameLength) {
                    // Any later start would run further past it.
                    p = afterName;
                    continue;
                }
                const char *matched = match_.matchEnd(p, start + nameLength);
                if (!matched) {
                    ++p;
                    continue;
                }
                found_.push_back(Found{start, std::uint32_t(line), std::uint32_t(current.size()),
                                       std::uint32_t(nameLength), std::uint32_t(p - start), kNone,
                                       std::uint32_t(matched - start)});
                p = afterName;
                continue;
            }
            if (p < valueStart || !valuesCount_) { // the "=" itself, or values count not
                p = afterName;
                continue;
            }
            const char *matched = match_.matchEnd(p, stop);
            if (!matched || !insideItem(p, matched, valueStart, stop)) {
                ++p;
                continue;
            }
            const auto at = std::uint32_t(p - start);
            if (!found_.empty() && found_.back().line == std::uint32_t(line))
                found_.back().inValue = at;
            else
                found_.push_back(Found{start, std::uint32_t(line), std::uint32_t(current.size()),
                                       std::uint32_t(nameLength), kNone, at, 0});
            p = stop;
        }
    }

    // Turns the lines noted into hits, by what each line is to the
    // dictionary, asked of the snapshot for these lines only.
    void resolve()
    {
        const std::size_t n = found_.size();
        which_.resize(n);
        names_.resize(n);
        values_.resize(n);
        roles_.resize(n);
        withField_.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const Found &f = found_[k];
            which_[k] = f.line;
            // The scan found each line's "=" and end: the roles need not.
            names_[k] = QByteArrayView(f.start, f.nameLength);
            values_[k] = QByteArrayView(f.start + f.nameLength + 1, f.length - f.nameLength - 1);
            // Only a text found in a value needs to know whose value it is.
            withField_[k] = found_[k].inValue != kNone ? 1 : 0;
        }
        snap_.rolesOf(which_.data(), names_.data(), values_.data(), n, roles_.data(),
                      withField_.data());
        for (std::size_t k = 0; k < n; ++k) {
            const Found &f = found_[k];
            const DictSnapshot::Role &role = roles_[k];
            if (f.inName != kNone) {
                // What of the name an entry shows: a word all of it, an
                // expression all but its suffix.
                if (role.flags & Flag::WordEntry)
                    out_.push_back(Hit{f.line, f.line, f.inName, Field::Word});
                if ((role.flags & Flag::ExpressionEntry) &&
                    f.inNameEnd + dict::kVir.size() <= f.nameLength)
                    out_.push_back(Hit{f.line, f.line, f.inName, Field::Expression});
            }
            if (f.inValue != kNone && role.field != DictSnapshot::Field::None)
                out_.push_back(Hit{role.owner, f.line, f.inValue, fieldOf(role.field)});
        }
        found_.clear();
    }

    // Whether the text at \a p is inside an item as the list decodes it: a
    // single character after the last ";" (or alone in the value) is none.
    bool insideItem(const char *p, const char *matched, const char *valueStart,
                    const char *stop) const noexcept
    {
        if (matched < stop || !match_.oneLetter(p, stop))
            return true;
        return !(p == valueStart || p[-1] == ';');
    }

    const DictSnapshot &snap_;
    const LineList &lines_;
    Matcher<Codec> match_;
    qsizetype m_; // the fewest bytes a match takes
    bool valuesCount_;
    UninitVector<Hit> &out_;
    const char *fileData_;
    const char *changedData_;
    std::uint32_t fileSize_;
    std::vector<Found> found_;
    std::vector<std::uint32_t> which_;
    std::vector<QByteArrayView> names_;
    std::vector<QByteArrayView> values_;
    std::vector<DictSnapshot::Role> roles_;
    std::vector<std::uint8_t> withField_;
};

} // namespace

std::optional<Needle> Needle::fromText(const QString &text, qsizetype *badIndex)
{
    return fromText(TextEncoding::Windows1251, text, badIndex);
}

std::optional<Needle> Needle::fromText(TextEncoding encoding, const QString &text,
                                       qsizetype *badIndex)
{
    if (badIndex)
        *badIndex = -1;
    QByteArray bytes;
    if (!codec::fromUnicode(encoding, text, bytes, badIndex))
        return std::nullopt;
    if (bytes.isEmpty() || bytes.contains('\r') || bytes.contains('\n'))
        return std::nullopt;
    if (encoding == TextEncoding::Windows1251)
        return Needle(bytes);
    Needle needle;
    needle.encoding_ = TextEncoding::Utf8;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const unsigned char *const end = p + bytes.size();
    while (p < end)
        readLetter(p, end, needle.letters_);
    // Stress marks alone are no text to look for.
    if (needle.letters_.empty())
        return std::nullopt;
    needle.folded_ =
        QString::fromUcs4(needle.letters_.data(), qsizetype(needle.letters_.size())).toUtf8();
    needle.firstSpellings_ = spellingsOf(needle.letters_.front());
    if (needle.letters_.size() > 1)
        needle.secondSpellings_ = spellingsOf(needle.letters_[1]);
    if (needle.letters_.size() > 2)
        needle.thirdSpellings_ = spellingsOf(needle.letters_[2]);
    return needle;
}

std::vector<Needle::Spelling> Needle::spellingsOf(char32_t folded)
{
    // Every code point that folds to the letter, and, for a letter with a
    // mark of its own, every one that folds as its base does: a line may
    // spell «é» as «e» and U+0301. Case folding stays below U+20000.
    std::vector<char32_t> bases{folded};
    std::vector<char32_t> starts;
    for (std::size_t b = 0; b < bases.size(); ++b) {
        for (char32_t c = 0; c < 0x20000; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || utf8::fold(c) != bases[b])
                continue;
            starts.push_back(c);
            const QString decomposed =
                QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
            const char32_t base = decomposed.toUcs4().value(0, uint(c));
            if (base != c && std::find(bases.begin(), bases.end(), utf8::fold(base)) == bases.end())
                bases.push_back(utf8::fold(base));
        }
    }
    std::vector<Spelling> out;
    for (const char32_t c : starts) {
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        const Spelling s{static_cast<unsigned char>(bytes[0]),
                         static_cast<unsigned char>(bytes.size() > 1 ? bytes[1] : 0),
                         bytes.size() == 1, static_cast<unsigned char>(bytes.size())};
        const bool seen = std::any_of(out.begin(), out.end(), [&](const Spelling &o) {
            return o.lead == s.lead && o.second == s.second && o.oneByte == s.oneByte;
        });
        if (!seen && out.size() < kMostSpellings)
            out.push_back(s);
    }
    return out;
}

Needle::Needle(QByteArrayView bytes) : folded_(bytes.toByteArray())
{
    for (char &c : folded_)
        c = char(cp1251::fold(static_cast<unsigned char>(c)));
}

void Hits::append(UninitVector<Hit> &&piece)
{
    if (piece.empty())
        return;
    size_ += piece.size();
    pieces_.push_back(std::move(piece));
    ends_.push_back(size_);
}

void Hits::append(Hits &&other)
{
    for (UninitVector<Hit> &piece : other.pieces_)
        append(std::move(piece));
    other.clear();
}

void Hits::clear() noexcept
{
    pieces_.clear();
    ends_.clear();
    size_ = 0;
}

std::vector<Hit> Hits::toVector() const
{
    std::vector<Hit> all;
    all.reserve(size_);
    for (const UninitVector<Hit> &piece : pieces_)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

void findIn(const DictSnapshot &snapshot, const Needle &needle, qsizetype from, qsizetype to,
            Hits &out, const std::atomic<bool> *cancel)
{
    if (from >= to)
        return;
    codec::dispatch(needle.encoding(), [&](auto codec) {
        using Codec = decltype(codec);
        if (!parallel::worthAThread(std::size_t(to - from))) {
            UninitVector<Hit> hits;
            Scanner<Codec>(snapshot, needle, hits).scan(from, to, cancel);
            out.append(std::move(hits));
            return;
        }
        const qsizetype mid = from + (to - from) / 2;
        UninitVector<Hit> first;
        parallel::OnOwnCacheLine<UninitVector<Hit>> second;
        parallel::both(
            [&] { Scanner<Codec>(snapshot, needle, second.value).scan(mid, to, cancel); },
            [&] { Scanner<Codec>(snapshot, needle, first).scan(from, mid, cancel); });
        out.append(std::move(first));
        out.append(std::move(second.value));
    });
}

std::vector<Hit> findAll(const DictSnapshot &snapshot, const Needle &needle)
{
    Hits hits;
    findIn(snapshot, needle, 0, snapshot.count(), hits);
    return hits.toVector();
}

Shown shownText(const DictSnapshot &snapshot, const Hit &hit)
{
    const QByteArrayView line = snapshot.lines().line(hit.line);
    const QByteArrayView name = snapshot.lines().nameAt(hit.line);
    if (hit.field == Field::Word)
        return Shown{name, hit.at};
    if (hit.field == Field::Expression)
        return Shown{name.chopped(dict::kVir.size()), hit.at};
    // The item around the text: from the ";" (or "=") before it to the ";"
    // after it, or to the line's end.
    qsizetype begin = hit.at;
    while (begin > name.size() + 1 && line[begin - 1] != ';')
        --begin;
    qsizetype end = hit.at;
    while (end < line.size() && line[end] != ';')
        ++end;
    return Shown{line.sliced(begin, end - begin), hit.at - begin};
}

QByteArrayView entryName(const DictSnapshot &snapshot, const Hit &hit)
{
    const QByteArrayView name = snapshot.lines().nameAt(hit.entry);
    return isExpressionField(hit.field) ? name.chopped(dict::kVir.size()) : name;
}

qsizetype matchLength(const DictSnapshot &snapshot, const Hit &hit, const Needle &needle)
{
    if (needle.encoding() != TextEncoding::Utf8)
        return needle.size();
    const QByteArrayView line = snapshot.lines().line(hit.line);
    if (hit.at >= std::size_t(line.size()))
        return 0;
    const char *const end = line.data() + line.size();
    const char *const matched = Matcher<codec::Utf8>(needle).matchEnd(line.data() + hit.at, end);
    return matched ? matched - (line.data() + hit.at) : 0;
}

ShownText shownTextOf(const DictSnapshot &snapshot, const Hit &hit)
{
    const Shown shown = shownText(snapshot, hit);
    const TextEncoding encoding = snapshot.lines().encoding();
    if (encoding != TextEncoding::Utf8)
        return ShownText{cp1251::toUnicode(shown.text), shown.at};
    // The place in the bytes counted again in UTF-16 units.
    return ShownText{QString::fromUtf8(shown.text),
                     QString::fromUtf8(shown.text.first(shown.at)).size()};
}

ShownText shownTextOf(const DictSnapshot &snapshot, const Hit &hit, const Needle &needle)
{
    const Shown shown = shownText(snapshot, hit);
    const qsizetype bytes =
        std::min(matchLength(snapshot, hit, needle), shown.text.size() - shown.at);
    if (snapshot.lines().encoding() != TextEncoding::Utf8)
        return ShownText{cp1251::toUnicode(shown.text), shown.at, bytes};
    return ShownText{QString::fromUtf8(shown.text),
                     QString::fromUtf8(shown.text.first(shown.at)).size(),
                     QString::fromUtf8(shown.text.sliced(shown.at, bytes)).size()};
}

QString entryNameText(const DictSnapshot &snapshot, const Hit &hit)
{
    return codec::toUnicode(snapshot.lines().encoding(), entryName(snapshot, hit));
}

} // namespace fulltext
