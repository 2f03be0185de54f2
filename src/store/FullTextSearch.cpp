// FullTextSearch: the scan over runs of lines that lie one after the other in
// memory, the test of where a candidate stands in its line, and the split of
// a big dictionary over two threads.
#include "FullTextSearch.h"

#include "Cp1251.h"
#include "Dictionary.h"
#include "Parallel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

class Scanner
{
  public:
    Scanner(const DictSnapshot &snapshot, const Needle &needle, std::vector<Hit> &out)
        : snap_(snapshot), lines_(snapshot.lines()),
          n_(reinterpret_cast<const unsigned char *>(needle.folded().constData())),
          m_(needle.size()), valuesCount_(!needle.holdsSemicolon()), out_(out)
    {
        const Variants first = variantsOf(n_[0]);
        const Variants last = variantsOf(n_[m_ - 1]);
        first_ = first;
        last_ = last;
    }

    void scan(qsizetype from, qsizetype to)
    {
        qsizetype i = from;
        while (i < to) {
            // A run: lines that follow one another in memory with no more
            // than a line break between them, as a file just loaded holds
            // them. A text without line breaks cannot match across two.
            const QByteArrayView head = lines_.line(i);
            const char *end = head.data() + head.size();
            qsizetype j = i + 1;
            for (; j < to; ++j) {
                const QByteArrayView next = lines_.line(j);
                const auto gap = reinterpret_cast<std::uintptr_t>(next.data()) -
                                 reinterpret_cast<std::uintptr_t>(end);
                if (next.data() < end || gap > 2)
                    break;
                end = next.data() + next.size();
            }
            scanRun(i, j, head.data(), end);
            i = j;
        }
    }

  private:
    bool matchesAt(const char *p) const noexcept
    {
        const auto &f = cp1251::foldTable();
        for (qsizetype k = 0; k < m_; ++k) {
            if (f[static_cast<unsigned char>(p[k])] != n_[k])
                return false;
        }
        return true;
    }

    // The first place in [p, end) where the text may start, judged by its
    // first and last letters; null when there is none.
    const char *candidate(const char *p, const char *end) const noexcept
    {
        const qsizetype tail = m_ - 1;
#if defined(__SSE2__)
        const __m128i fa = _mm_set1_epi8(char(first_.a));
        const __m128i fb = _mm_set1_epi8(char(first_.b));
        const __m128i la = _mm_set1_epi8(char(last_.a));
        const __m128i lb = _mm_set1_epi8(char(last_.b));
        while (end - p >= 16 + tail) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + tail));
            const __m128i hit =
                _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(v, fa), _mm_cmpeq_epi8(v, fb)),
                              _mm_or_si128(_mm_cmpeq_epi8(w, la), _mm_cmpeq_epi8(w, lb)));
            const auto mask = unsigned(_mm_movemask_epi8(hit));
            if (mask)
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

    void scanRun(qsizetype line, qsizetype lineEnd, const char *p, const char *end)
    {
        QByteArrayView current = lines_.line(line);
        qsizetype nameLength = -1; // of the current line, once asked for
        while ((p = candidate(p, end)) != nullptr) {
            while (p >= current.data() + current.size() && line + 1 < lineEnd) {
                current = lines_.line(++line);
                nameLength = -1;
            }
            const char *start = current.data();
            const char *stop = start + current.size();
            if (p < start) { // between two lines
                p = start;
                continue;
            }
            if (p + m_ > stop) { // runs past the line's end
                p = stop;
                continue;
            }
            const std::uint8_t flags = snap_.flags(line);
            if (flags & Flag::NoEquals) {
                p = stop;
                continue;
            }
            if (nameLength < 0) {
                const void *eq = std::memchr(start, '=', std::size_t(current.size()));
                nameLength = static_cast<const char *>(eq) - start;
            }
            const char *valueStart = start + nameLength + 1;
            const DictSnapshot::Field field = snap_.field(line);
            const bool valueCounts = valuesCount_ && field != DictSnapshot::Field::None;
            const char *afterName = valueCounts ? valueStart : stop;
            if (p < start + nameLength) {
                const bool word = flags & Flag::WordEntry;
                const qsizetype exprLength =
                    (flags & Flag::ExpressionEntry) ? nameLength - dict::kVir.size() : -1;
                // What of the name an entry shows: a word all of it, an
                // expression all but its suffix.
                const qsizetype shown = word ? nameLength : std::max<qsizetype>(exprLength, 0);
                if (p + m_ > start + shown) {
                    // Any later start would run further past it.
                    p = afterName;
                    continue;
                }
                if (!matchesAt(p)) {
                    ++p;
                    continue;
                }
                const auto at = std::uint32_t(p - start);
                if (word)
                    out_.push_back(Hit{std::uint32_t(line), std::uint32_t(line), at, Field::Word});
                if (exprLength >= 0 && p + m_ <= start + exprLength)
                    out_.push_back(
                        Hit{std::uint32_t(line), std::uint32_t(line), at, Field::Expression});
                p = afterName;
                continue;
            }
            if (p < valueStart || !valueCounts) { // the "=" itself, or a value no one shows
                p = p < valueStart && valueCounts ? valueStart : stop;
                continue;
            }
            if (!matchesAt(p) || !insideItem(p, valueStart, stop)) {
                ++p;
                continue;
            }
            out_.push_back(Hit{snap_.owner(line), std::uint32_t(line), std::uint32_t(p - start),
                               fieldOf(field)});
            p = stop;
        }
    }

    // Whether the text at \a p is inside an item as the list decodes it: a
    // single character after the last ";" (or alone in the value) is none.
    bool insideItem(const char *p, const char *valueStart, const char *stop) const noexcept
    {
        if (m_ > 1 || p + 1 < stop)
            return true;
        return !(p == valueStart || p[-1] == ';');
    }

    const DictSnapshot &snap_;
    const LineList &lines_;
    const unsigned char *n_;
    qsizetype m_;
    bool valuesCount_;
    Variants first_{};
    Variants last_{};
    std::vector<Hit> &out_;
};

} // namespace

std::optional<Needle> Needle::fromText(const QString &text, qsizetype *badIndex)
{
    if (badIndex)
        *badIndex = -1;
    QByteArray bytes;
    if (!cp1251::fromUnicode(text, bytes, badIndex))
        return std::nullopt;
    if (bytes.isEmpty() || bytes.contains('\r') || bytes.contains('\n'))
        return std::nullopt;
    return Needle(bytes);
}

Needle::Needle(QByteArrayView bytes) : folded_(bytes.toByteArray())
{
    for (char &c : folded_)
        c = char(cp1251::fold(static_cast<unsigned char>(c)));
}

void findIn(const DictSnapshot &snapshot, const Needle &needle, qsizetype from, qsizetype to,
            std::vector<Hit> &out)
{
    if (from >= to)
        return;
    Scanner(snapshot, needle, out).scan(from, to);
}

std::vector<Hit> findAll(const DictSnapshot &snapshot, const Needle &needle)
{
    std::vector<Hit> hits;
    const qsizetype n = snapshot.count();
    if (!parallel::worthAThread(std::size_t(n))) {
        findIn(snapshot, needle, 0, n, hits);
        return hits;
    }
    parallel::OnOwnCacheLine<std::vector<Hit>> second;
    parallel::both([&] { findIn(snapshot, needle, n / 2, n, second.value); },
                   [&] { findIn(snapshot, needle, 0, n / 2, hits); });
    hits.insert(hits.end(), second.value.begin(), second.value.end());
    return hits;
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

} // namespace fulltext
