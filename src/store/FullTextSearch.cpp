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

#include "Cp1251.h"
#include "Cpu.h"
#include "Dictionary.h"
#include "Parallel.h"
#include "UninitVector.h"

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
    std::uint32_t inName;  // kNone: not in the name
    std::uint32_t inValue; // kNone: not in the value, inside an item
};
constexpr std::uint32_t kNone = DictSnapshot::kNone;

// Lines scanned before the lines found in them are looked up: few enough
// that what was found stays in the cache.
constexpr qsizetype kChunk = 4096;

class Scanner
{
  public:
    Scanner(const DictSnapshot &snapshot, const Needle &needle, UninitVector<Hit> &out)
        : snap_(snapshot), lines_(snapshot.lines()),
          n_(reinterpret_cast<const unsigned char *>(needle.folded().constData())),
          m_(needle.size()), valuesCount_(!needle.holdsSemicolon()), out_(out),
          fileData_(snapshot.lines().fileBytes().constData()),
          changedData_(snapshot.lines().changedBytes().constData()),
          fileSize_(std::uint32_t(snapshot.lines().fileBytes().size()))
    {
        const Variants first = variantsOf(n_[0]);
        const Variants last = variantsOf(n_[m_ - 1]);
        first_ = first;
        last_ = last;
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

    // The first place in [p, end) where the text may start, judged by its
    // first and last letters; null when there is none.
    const char *candidate(const char *p, const char *end) const noexcept
    {
        return m_ == 1 ? candidateOf<true>(p, end) : candidateOf<false>(p, end);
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

    // Notes the first place in each line's name where the text stands whole
    // inside the name, and the first in its value where it stands inside an
    // item. Which of them an entry shows is decided afterwards, for the
    // lines noted only.
    void scanRun(qsizetype line, qsizetype lineEnd, const char *p, const char *end)
    {
        QByteArrayView current = lines_.line(line);
        const char *nextStart = line + 1 < lineEnd ? startPointer(line + 1) : end;
        qsizetype nameLength = -2; // of the current line once asked for; -1: no "="
        while ((p = candidate(p, end)) != nullptr) {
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
                if (!matchesAt(p)) {
                    ++p;
                    continue;
                }
                found_.push_back(Found{start, std::uint32_t(line), std::uint32_t(current.size()),
                                       std::uint32_t(nameLength), std::uint32_t(p - start), kNone});
                p = afterName;
                continue;
            }
            if (p < valueStart || !valuesCount_) { // the "=" itself, or values count not
                p = afterName;
                continue;
            }
            if (!matchesAt(p) || !insideItem(p, valueStart, stop)) {
                ++p;
                continue;
            }
            const auto at = std::uint32_t(p - start);
            if (!found_.empty() && found_.back().line == std::uint32_t(line))
                found_.back().inValue = at;
            else
                found_.push_back(Found{start, std::uint32_t(line), std::uint32_t(current.size()),
                                       std::uint32_t(nameLength), kNone, at});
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
                    f.inName + m_ + dict::kVir.size() <= f.nameLength)
                    out_.push_back(Hit{f.line, f.line, f.inName, Field::Expression});
            }
            if (f.inValue != kNone && role.field != DictSnapshot::Field::None)
                out_.push_back(Hit{role.owner, f.line, f.inValue, fieldOf(role.field)});
        }
        found_.clear();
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
    if (!parallel::worthAThread(std::size_t(to - from))) {
        UninitVector<Hit> hits;
        Scanner(snapshot, needle, hits).scan(from, to, cancel);
        out.append(std::move(hits));
        return;
    }
    const qsizetype mid = from + (to - from) / 2;
    UninitVector<Hit> first;
    parallel::OnOwnCacheLine<UninitVector<Hit>> second;
    parallel::both([&] { Scanner(snapshot, needle, second.value).scan(mid, to, cancel); },
                   [&] { Scanner(snapshot, needle, first).scan(from, mid, cancel); });
    out.append(std::move(first));
    out.append(std::move(second.value));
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

ShownText shownTextOf(const DictSnapshot &snapshot, const Hit &hit)
{
    const Shown shown = shownText(snapshot, hit);
    return ShownText{cp1251::toUnicode(shown.text), shown.at};
}

QString entryNameText(const DictSnapshot &snapshot, const Hit &hit)
{
    return cp1251::toUnicode(entryName(snapshot, hit));
}

} // namespace fulltext
