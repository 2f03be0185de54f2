// FullTextSearch: the scan over runs of lines that lie one after the other in
// memory, the test of where a candidate stands in its line, and the split of
// a big dictionary over two threads.
//
// The file's divisions:
//   - the fields, and a line found before its role is known: fieldOf, Found
//     (how a text is matched in each encoding is in FullTextMatcher.h)
//   - Scanner: the runs of lines, the candidates sixteen bytes at a time,
//     where in a line the text stands, the lines found turned into hits
//   - Needle and Hits: the text asked for, the hits in pieces
//   - findIn, findAll: a range of lines, and the whole on two threads
//   - what a hit shows: shownText, entryName, shownTextOf, entryNameText
#include "FullTextSearch.h"

#include "FullTextMatcher.h"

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
using namespace detail;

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
    for (std::size_t k = 1; k < needle.letters_.size(); ++k) {
        // Letters of the text's own script are on every line; a sign, a
        // letter of another script may be on few, and then the lines
        // without it need not be read letter by letter.
        const char32_t c = needle.letters_[k];
        if (c < 0x80 || (c >= 0x400 && c < 0x530) || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        std::vector<Spelling> spellings = spellingsOf(c);
        const bool rare = !spellings.empty() && spellings.size() < kMostSpellings &&
                          std::none_of(spellings.begin(), spellings.end(), [](const Spelling &s) {
                              return s.lead < 0x80 || s.lead == 0xD0 || s.lead == 0xD1 ||
                                     s.lead == 0xCC || s.lead == 0xCD;
                          });
        if (rare) {
            needle.rareSpellings_ = std::move(spellings);
            break;
        }
    }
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
