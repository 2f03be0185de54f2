#pragma once

// FullTextMatcher: how the text asked for is matched in the bytes of each
// encoding, for the scan in FullTextSearch.cpp, its only user. The scan is
// one template over the encoding; what differs between Windows-1251 (a byte
// a letter, folded by a table) and UTF-8 (letters of several bytes, stress
// marks skipped, case folded over all of Unicode) lives here.
//
// The file's divisions:
//   - the letters a folded letter stands for: Variants, variantsOf
//   - reading a UTF-8 letter with the marks that follow it: readLetter
//   - Matcher<Cp1251> and Matcher<Utf8>: where a match may start, where one
//     that starts there ends, and the fewest bytes a match takes

#include "Codec.h"
#include "Cp1251.h"
#include "Cpu.h"
#include "DictSnapshot.h"
#include "FullTextSearch.h"
#include "Utf8.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fulltext::detail
{

// The bytes that fold to one folded byte: itself and at most one capital.
struct Variants {
    unsigned char a;
    unsigned char b;
};

inline Variants variantsOf(unsigned char folded)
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

inline bool isStressMark(char32_t c) noexcept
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
          nexts_(needle.secondSpellings()), thirds_(needle.thirdSpellings()),
          rare_(needle.rareSpellings())
    {
        letters_.reserve(8);
        // The second letter is tested where the first ends, for the
        // spellings of the first as long as the needle's own.
        nextAt_ = nexts_.empty() ? 0 : firsts_.front().length;
        thirdAfter_ = thirds_.empty() ? 0 : nexts_.front().length;
#if defined(LEXOMIR_BYTES16)
        splatSpellings(firsts_, leads_, seconds_);
        splatSpellings(nexts_, nextLeads_, nextSeconds_);
        splatSpellings(thirds_, thirdLeads_, thirdSeconds_);
        splatSpellings(rare_, rareLeads_, rareSeconds_);
#endif
    }

    qsizetype minLength() const noexcept
    {
        return qsizetype(key_.size());
    }

#if defined(LEXOMIR_BYTES16)
    // Each spelling's first two bytes in all sixteen lanes.
    static void splatSpellings(const std::vector<Needle::Spelling> &spellings, cpu::Bytes16 *leads,
                               cpu::Bytes16 *seconds) noexcept
    {
        for (std::size_t i = 0; i < spellings.size(); ++i) {
            leads[i] = cpu::splat16(char(spellings[i].lead));
            seconds[i] = cpu::splat16(char(spellings[i].second));
        }
    }
#endif

    const char *candidate(const char *p, const char *end) const noexcept
    {
        if (rare_.empty())
            return firstLetterAt(p, end, end);
        for (;;) {
            if (rareEnd_ != end || rareFrom_ > p || (rareAt_ && p > rareAt_)) {
                rareFrom_ = p;
                rareEnd_ = end;
                rareAt_ = rareLetterAt(p, end);
            }
            if (!rareAt_)
                return nullptr;
            // No match holds a line break: one that holds this rare letter
            // starts after the last break before it.
            const char *from = rareAt_;
            while (from > p && from[-1] != '\n' && from[-1] != '\r')
                --from;
            if (const char *c = firstLetterAt(from, rareAt_, end))
                return c;
            p = rareAt_ + 1;
        }
    }

    // The first place in [p, limit] where the first letter begins, reading
    // no further than \a end; null when there is none.
    const char *firstLetterAt(const char *p, const char *limit, const char *end) const noexcept
    {
        const std::size_t count = firsts_.size();
#if defined(LEXOMIR_BYTES16)
        const cpu::Bytes16 *const leads = leads_;
        const cpu::Bytes16 *const seconds = seconds_;
        while (end - p >= 17 && p <= limit) {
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
            if (mask) {
                const char *const at = p + std::countr_zero(mask);
                return at <= limit ? at : nullptr;
            }
            p += 16;
        }
#endif
        for (; p < end && p <= limit; ++p) {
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

    // The first place in [p, end) where the rare letter may begin.
    const char *rareLetterAt(const char *p, const char *end) const noexcept
    {
#if defined(LEXOMIR_BYTES16)
        while (end - p >= 17) {
            const cpu::Bytes16 here = cpu::load16(p);
            const cpu::Bytes16 after = cpu::load16(p + 1);
            cpu::Bytes16 hit = cpu::splat16(0);
            for (std::size_t i = 0; i < rare_.size(); ++i)
                hit = cpu::or16(hit, cpu::and16(cpu::equal16(here, rareLeads_[i]),
                                                cpu::equal16(after, rareSeconds_[i])));
            if (const unsigned mask = cpu::bits16(hit))
                return p + std::countr_zero(mask);
            p += 16;
        }
#endif
        for (; end - p >= 2; ++p) {
            for (const Needle::Spelling &s : rare_) {
                if (static_cast<unsigned char>(p[0]) == s.lead &&
                    static_cast<unsigned char>(p[1]) == s.second)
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
    const std::vector<Needle::Spelling> &rare_;
    // The rare letter's first place at or after rareFrom_ in a run that
    // ends at rareEnd_ (null: none), so each stretch is read for it once.
    mutable const char *rareFrom_ = nullptr;
    mutable const char *rareEnd_ = nullptr;
    mutable const char *rareAt_ = nullptr;
#if defined(LEXOMIR_BYTES16)
    cpu::Bytes16 leads_[kMostSpellings];
    cpu::Bytes16 seconds_[kMostSpellings];
    cpu::Bytes16 nextLeads_[kMostSpellings];
    cpu::Bytes16 nextSeconds_[kMostSpellings];
    cpu::Bytes16 thirdLeads_[kMostSpellings];
    cpu::Bytes16 thirdSeconds_[kMostSpellings];
    cpu::Bytes16 rareLeads_[kMostSpellings];
    cpu::Bytes16 rareSeconds_[kMostSpellings];
#endif
};

} // namespace fulltext::detail
