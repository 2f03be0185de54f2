#include "Import.h"

#include "store/Codec.h"
#include "store/Cp1251.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "store/LineList.h"
#include "store/Messages.h"
#include "store/Parallel.h"
#include "store/StoreError.h"
#include "store/Utf8.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>

namespace exchange
{

namespace
{

const QString kWordKind = QStringLiteral("слово");
const QString kExpressionKind = QStringLiteral("выражение");
// The export's columns: kind, name, meaning, synonyms, antonyms, explanation.
constexpr qsizetype kExportColumns = 6;

using Field = dict::Field;
using Reason = failure::ImportRefused::Reason;

failure::ImportRefused refusal(const QString &path, qsizetype line, Reason reason)
{
    failure::ImportRefused facts;
    facts.path = path;
    facts.line = line;
    facts.reason = reason;
    return facts;
}

[[noreturn]] void refuse(failure::ImportRefused facts)
{
    throw StoreError(std::move(facts));
}

[[noreturn]] void refuse(const QString &path, qsizetype line, Reason reason, bool expression,
                         const QString &text)
{
    failure::ImportRefused facts = refusal(path, line, reason);
    facts.field = expression ? Field::Expression : Field::Word;
    facts.text = text;
    refuse(std::move(facts));
}

bool isHeaderCell(const QString &cell, std::initializer_list<const char *> names)
{
    const QString folded = cell.trimmed().toCaseFolded();
    return std::any_of(names.begin(), names.end(),
                       [&](const char *n) { return folded == QString::fromUtf8(n); });
}

bool isAsciiSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool contains(QByteArrayView bytes, char c) noexcept
{
    return !bytes.isEmpty() && std::memchr(bytes.data(), c, std::size_t(bytes.size()));
}

// What no dictionary can hold in a name, said of the row's line.
void checkName(const QString &path, qsizetype line, bool expression, QByteArrayView name)
{
    // A name of ASCII spaces alone, or with a character past ASCII that may
    // be a space too, is asked of the text; most names show a letter first.
    const bool blank = std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && !isAsciiSpace(c);
    });
    if (blank && QString::fromUtf8(name).trimmed().isEmpty())
        refuse(path, line, Reason::NoName, expression, QString::fromUtf8(name));
    if (contains(name, '\n') || contains(name, '\r'))
        refuse(path, line, Reason::LineBreakInName, expression, QString::fromUtf8(name));
    if (contains(name, '='))
        refuse(path, line, Reason::EqualsInName, expression, QString::fromUtf8(name));
}

// Decodes the character references of HTML text in place (the export writes
// &amp; &lt; &gt; &quot; and numeric ones); anything else stays as it
// stands. Returns the new length.
qsizetype unescapeHtml(char *text, qsizetype size)
{
    char *w = text;
    const char *p = text;
    const char *const end = text + size;
    while (p < end) {
        const auto *amp = static_cast<const char *>(std::memchr(p, '&', std::size_t(end - p)));
        const char *const stop = amp ? amp : end;
        if (w != p)
            std::memmove(w, p, std::size_t(stop - p));
        w += stop - p;
        p = stop;
        if (!amp)
            break;
        const auto *semi = static_cast<const char *>(
            std::memchr(amp, ';', std::size_t(std::min<qsizetype>(end - amp, 12))));
        if (!semi) {
            *w++ = *p++;
            continue;
        }
        const QByteArrayView name(amp + 1, semi - amp - 1);
        char32_t c = 0;
        if (name == "amp")
            c = '&';
        else if (name == "lt")
            c = '<';
        else if (name == "gt")
            c = '>';
        else if (name == "quot")
            c = '"';
        else if (name == "apos")
            c = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            bool ok = false;
            const uint value = name[1] == 'x' || name[1] == 'X'
                                   ? QByteArray(name.sliced(2).toByteArray()).toUInt(&ok, 16)
                                   : QByteArray(name.sliced(1).toByteArray()).toUInt(&ok, 10);
            if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                c = char32_t(value);
        }
        if (c == 0) {
            *w++ = *p++;
            continue;
        }
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        // No reference is shorter than the bytes it stands for.
        std::memcpy(w, bytes.constData(), std::size_t(bytes.size()));
        w += bytes.size();
        p = semi + 1;
    }
    return w - text;
}

// Builds a source's entries from the rows of its table.
class TableEntries
{
  public:
    TableEntries(ImportSource &source, bool tsv, bool marked)
        : source_(source), tsv_(tsv), marked_(marked)
    {
    }

    void row(qsizetype line, const CellRun *cells, std::size_t count)
    {
        if (first_) {
            first_ = false;
            if (!firstRow(line, cells, count))
                return;
        }
        if (qsizetype(count) != columns_) {
            failure::ImportRefused facts = refusal(source_.path, line, Reason::ColumnCount);
            facts.count = qsizetype(count);
            facts.expected = columns_;
            refuse(std::move(facts));
        }
        ImportEntry entry;
        entry.line = line;
        if (html_) {
            htmlRow(entry, cells);
        } else if (!exportColumns_) {
            entry.name = run(cells[0]);
            checkName(source_.path, line, false, bytes(cells[0]));
            entry.lists[0] = itemsOf(cells[1]);
        } else {
            exportRow(entry, cells);
        }
        source_.entries.push_back(entry);
    }

    void finish()
    {
        if (first_)
            source_.layout = QStringLiteral("слово и значение");
        dropShadows();
    }

  private:
    TextRun run(const CellRun &c) const noexcept { return {c.offset, c.size}; }
    QByteArrayView bytes(const CellRun &c) const noexcept
    {
        return QByteArrayView(source_.text.constData() + c.offset, qsizetype(c.size));
    }
    QString text(const CellRun &c) const { return QString::fromUtf8(bytes(c)); }

    // Returns whether the first row is an entry rather than a header.
    bool firstRow(qsizetype line, const CellRun *cells, std::size_t count)
    {
        columns_ = qsizetype(count);
        exportColumns_ = columns_ == kExportColumns;
        if (!exportColumns_ && columns_ != 2) {
            failure::ImportRefused facts = refusal(source_.path, line, Reason::FirstRowColumns);
            facts.count = columns_;
            refuse(std::move(facts));
        }
        const bool header =
            exportColumns_ ? isHeaderCell(text(cells[0]), {"вид", "kind", "тип"})
                           : isHeaderCell(text(cells[0]), {"слово", "word", "имя", "название",
                                                           "name", "термин", "term", "front"}) &&
                                 isHeaderCell(text(cells[1]),
                                              {"значение", "meaning", "definition", "определение",
                                               "перевод", "translation", "back"});
        // The export's TSV: marked, two columns, no header: name and the
        // entry as HTML.
        html_ = tsv_ && marked_ && !exportColumns_ && !header;
        source_.layout = exportColumns_ ? QStringLiteral("столбцы экспорта")
                         : html_        ? QStringLiteral("имя и запись в HTML")
                                        : QStringLiteral("слово и значение");
        return !header;
    }

    // A cell's items: its lines, as the entry dialogs read a field's lines
    // (a last empty line is none).
    ItemRun itemsOf(const CellRun &c)
    {
        ItemRun list{std::uint32_t(source_.items.size()), 0, true};
        if (c.size == 0)
            return list;
        const char *const base = source_.text.constData();
        const char *p = base + c.offset;
        const char *const end = p + c.size;
        for (;;) {
            const char *stop = p;
            while (stop < end && *stop != '\n' && *stop != '\r')
                ++stop;
            source_.items.push_back({std::uint32_t(p - base), std::uint32_t(stop - p)});
            if (stop == end)
                break;
            p = stop + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
            if (p == end) {
                // The line break ended the last item: no empty item after it.
                source_.items.push_back({std::uint32_t(p - base), 0});
                break;
            }
        }
        if (source_.items.back().size == 0)
            source_.items.pop_back();
        list.count = std::uint32_t(source_.items.size() - list.first);
        return list;
    }

    void exportRow(ImportEntry &entry, const CellRun *cells)
    {
        const qsizetype line = entry.line;
        const QByteArrayView kind = bytes(cells[0]);
        bool word = kind == QByteArrayView("слово");
        bool expression = !word && kind == QByteArrayView("выражение");
        if (!word && !expression) {
            const QString folded = text(cells[0]).trimmed().toCaseFolded();
            word = folded == kWordKind || folded == u"word";
            expression = folded == kExpressionKind || folded == u"expression";
        }
        if (word) {
            for (int k = 0; k < 3; ++k)
                entry.lists[std::size_t(k)] = itemsOf(cells[2 + k]);
            if (cells[5].size != 0) {
                failure::ImportRefused facts = refusal(source_.path, line, Reason::WrongColumn);
                facts.field = Field::Word;
                facts.text = text(cells[1]);
                facts.column = Field::Explanation;
                refuse(std::move(facts));
            }
        } else if (expression) {
            entry.expression = true;
            static constexpr Field kColumns[] = {Field::Meaning, Field::Synonyms, Field::Antonyms};
            for (int k = 2; k < 5; ++k) {
                if (cells[k].size == 0)
                    continue;
                failure::ImportRefused facts = refusal(source_.path, line, Reason::WrongColumn);
                facts.field = Field::Expression;
                facts.text = text(cells[1]);
                facts.column = kColumns[k - 2];
                refuse(std::move(facts));
            }
            entry.lists[0] = itemsOf(cells[5]);
        } else {
            failure::ImportRefused facts = refusal(source_.path, line, Reason::UnknownKind);
            facts.text = text(cells[0]);
            refuse(std::move(facts));
        }
        entry.name = run(cells[1]);
        checkName(source_.path, line, entry.expression, bytes(cells[1]));
    }

    // A row of the export's TSV: the name, and the entry as the export
    // writes it in HTML: the meaning's items (or an expression's
    // explanation, in italics) one a line, then the synonyms and the
    // antonyms each on a line after their label, the items between commas.
    // The text is decoded where it stands, as each part is no longer than
    // its HTML.
    void htmlRow(ImportEntry &entry, const CellRun *cells)
    {
        char *const base = source_.text.data();
        const CellRun nameCell{cells[0].offset,
                               std::uint32_t(unescapeHtml(base + cells[0].offset, cells[0].size))};
        entry.name = run(nameCell);

        static constexpr QByteArrayView kBreak = "<br>";
        static constexpr QByteArrayView kLabels[] = {"<b>Синонимы:</b>", "<b>Антонимы:</b>"};
        char *p = base + cells[1].offset;
        char *end = p + cells[1].size;
        if (QByteArrayView(p, end - p).startsWith("<i>") &&
            QByteArrayView(p, end - p).endsWith("</i>") && end - p >= 7) {
            entry.expression = true;
            p += 3;
            end -= 4;
        }
        char *w = p;
        for (auto &list : lists_)
            list.clear();
        const auto item = [&](std::vector<TextRun> &list, char *from, char *to) {
            const qsizetype size = unescapeHtml(from, to - from);
            if (w != from)
                std::memmove(w, from, std::size_t(size));
            list.push_back({std::uint32_t(w - base), std::uint32_t(size)});
            w += size;
        };
        std::array<bool, 3> labelled = {true, false, false};
        while (p < end) {
            // A line ends at <br>, or at a line break of the text itself (a
            // quoted cell may hold one), which no item may keep.
            char *stop = p;
            qsizetype breakSize = 0;
            for (; stop < end; ++stop) {
                if (*stop == '\n' || *stop == '\r') {
                    breakSize = *stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1;
                    break;
                }
                if (*stop == '<' && QByteArrayView(stop, end - stop).startsWith(kBreak)) {
                    breakSize = kBreak.size();
                    break;
                }
            }
            const qsizetype at = stop == end ? -1 : stop - p;
            const QByteArrayView part(p, stop - p);
            int section = 0;
            for (int k = 0; k < 2 && !entry.expression; ++k) {
                if (part.startsWith(kLabels[k]))
                    section = k + 1;
            }
            if (section == 0) {
                item(lists_[0], p, stop);
            } else {
                labelled[std::size_t(section)] = true;
                char *from = p + kLabels[section - 1].size();
                if (from < stop && *from == ' ')
                    ++from;
                while (from < stop) {
                    const qsizetype comma = QByteArrayView(from, stop - from).indexOf(", ");
                    char *const to = comma < 0 ? stop : from + comma;
                    item(lists_[std::size_t(section)], from, to);
                    from = comma < 0 ? stop : to + 2;
                }
            }
            // A line break that ends the text starts no empty line, as a
            // field's last empty line is none.
            p = at < 0 ? end : stop + breakSize;
        }
        // A list the row shows no label of is left as it is, as a two-column
        // file leaves them: a table of another program may have that form.
        const std::size_t lists = entry.expression ? 1 : 3;
        for (std::size_t k = 0; k < lists; ++k) {
            entry.lists[k] = {std::uint32_t(source_.items.size()), std::uint32_t(lists_[k].size()),
                              labelled[k]};
            source_.items.insert(source_.items.end(), lists_[k].begin(), lists_[k].end());
        }
        checkName(source_.path, entry.line, entry.expression, bytes(nameCell));
    }

    // The expression list also shows a word whose name ends in "Vir" (the
    // names are shared); exported, that shadow has no explanation, and it
    // comes back with the word.
    void dropShadows()
    {
        std::vector<ImportEntry> &entries = source_.entries;
        const auto unexplained = [](const ImportEntry &e) {
            return e.expression && e.lists[0].count == 0;
        };
        if (std::none_of(entries.begin(), entries.end(), unexplained))
            return;
        QSet<QByteArray> words;
        for (const ImportEntry &e : entries) {
            const QByteArrayView name = source_.bytesOf(e.name);
            if (!e.expression && name.endsWith("Vir"))
                words.insert(name.toByteArray());
        }
        std::erase_if(entries, [&](const ImportEntry &e) {
            if (!unexplained(e))
                return false;
            if (words.contains(source_.bytesOf(e.name).toByteArray() + "Vir"))
                return true;
            refuse(source_.path, e.line, Reason::NoExplanation, true, source_.nameOf(e));
        });
    }

    ImportSource &source_;
    const bool tsv_;
    const bool marked_;
    bool first_ = true;
    qsizetype columns_ = 0;
    bool exportColumns_ = false;
    bool html_ = false;
    std::array<std::vector<TextRun>, 3> lists_;
};

// Appends \a bytes of a dictionary in \a encoding to \a source's text, in UTF-8.
TextRun appendText(ImportSource &source, TextEncoding encoding, QByteArrayView bytes)
{
    const auto offset = std::uint32_t(source.text.size());
    if (encoding == TextEncoding::Utf8) {
        source.text.append(bytes);
    } else {
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                source.text.append(c);
                continue;
            }
            const char16_t u = cp1251::toUnicode(b);
            if (u < 0x800) {
                source.text.append(char(0xC0 | (u >> 6)));
            } else {
                source.text.append(char(0xE0 | (u >> 12)));
                source.text.append(char(0x80 | ((u >> 6) & 0x3F)));
            }
            source.text.append(char(0x80 | (u & 0x3F)));
        }
    }
    return {offset, std::uint32_t(source.text.size() - offset)};
}

ItemRun appendItems(ImportSource &source, TextEncoding encoding, const dict::Items &items)
{
    ItemRun list{std::uint32_t(source.items.size()), std::uint32_t(items.size()), true};
    for (const QByteArray &item : items)
        source.items.push_back(appendText(source, encoding, item));
    return list;
}

void readDictionaryEntries(ImportSource &source, const ImportProgress &progress)
{
    LineList lines;
    lines.loadFromFile(source.path);
    const TextEncoding encoding = lines.encoding();
    source.encoding = codec::nameOf(encoding);
    source.layout = QStringLiteral("словарь");
    if (progress && !progress(300))
        throw ImportCancelled();
    const dict::EntryLines found = dict::entryLines(lines);
    // Each entry once, as the windows show it: the first line of its name.
    const auto firstOfName = [&](qsizetype i, QByteArrayView name) {
        return lines.indexOfName(name) == i;
    };
    source.entries.reserve(found.words.size() + found.expressions.size());
    for (const std::uint32_t i : found.words) {
        const QByteArrayView name = lines.nameAt(i);
        if (!firstOfName(i, name) || name.isEmpty())
            continue;
        const dict::WordEntry word = dict::findWord(lines, name);
        ImportEntry entry;
        entry.name = appendText(source, encoding, name);
        entry.line = qsizetype(i) + 1;
        entry.lists = {appendItems(source, encoding, word.meaning),
                       appendItems(source, encoding, word.synonyms),
                       appendItems(source, encoding, word.antonyms)};
        source.entries.push_back(entry);
    }
    if (progress && !progress(700))
        throw ImportCancelled();
    for (const std::uint32_t i : found.expressions) {
        const QByteArrayView name = lines.nameAt(i);
        // A word «xVir» is not the expression «x»: it came with the words.
        if (!firstOfName(i, name) || lines.valueAt(i) == dict::kWordValue)
            continue;
        const dict::Items explanation = dict::decodeList(lines.valueAt(i), encoding);
        if (explanation.isEmpty())
            continue;
        const QByteArrayView bare = name.first(name.size() - dict::kVir.size());
        if (codec::toUnicode(encoding, bare).trimmed().isEmpty())
            continue;
        ImportEntry entry;
        entry.expression = true;
        entry.name = appendText(source, encoding, bare);
        entry.line = qsizetype(i) + 1;
        entry.lists[0] = appendItems(source, encoding, explanation);
        source.entries.push_back(entry);
    }
}

// Text in the dictionary's bytes, composed first (a letter pasted from
// elsewhere may come as a base and a combining mark).
QByteArray encoded(TextEncoding encoding, const QString &text, Field field)
{
    // The code page holds no combining mark, so text that it holds as it
    // stands is composed already.
    QByteArray bytes;
    if (encoding == TextEncoding::Windows1251 && cp1251::fromUnicode(text, bytes))
        return bytes;
    return codec::fromUnicodeOrThrow(encoding, text.normalized(QString::NormalizationForm_C),
                                     field);
}

// The code page's byte of each character below U+10000 that it holds; 0
// for the others.
const std::array<unsigned char, 0x10000> &codePageBytes()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<unsigned char, 0x10000>>();
        t->fill(0);
        for (int b = 0x80; b < 0x100; ++b)
            (*t)[cp1251::toUnicode(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
        return t;
    }();
    return *table;
}

// Puts UTF-8 text into a dictionary's bytes, appended to one buffer. The
// common text (ASCII and Cyrillic, already composed) goes byte by byte;
// anything else through the full conversion, which composes it and refuses
// a character the encoding lacks.
class Encoder
{
  public:
    Encoder(TextEncoding encoding, QByteArray &out) : encoding_(encoding), out_(out) {}

    TextRun put(QByteArrayView utf8, Field field)
    {
        const qsizetype start = out_.size();
        const bool fast = encoding_ == TextEncoding::Utf8 ? putUtf8(utf8) : putCodePage(utf8);
        if (!fast) {
            out_.truncate(start);
            out_.append(encoded(encoding_, QString::fromUtf8(utf8), field));
        }
        return {std::uint32_t(start), std::uint32_t(out_.size() - start)};
    }

  private:
    bool putUtf8(QByteArrayView utf8)
    {
        // Which two-byte characters are their own NFC and combine with
        // nothing before them (the names' keys read them so too): text of
        // those and ASCII is composed as it stands.
        static const std::array<bool, 0x800> starters = [] {
            std::array<bool, 0x800> t{};
            for (char32_t c = 0x80; c < 0x800; ++c)
                t[c] = utf8::isFastStarter(c);
            return t;
        }();
        const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
        const auto *const end = p + utf8.size();
        for (const unsigned char *q = p; q < end; ++q) {
            if (*q < 0x80)
                continue;
            if (*q >= 0xC2 && *q <= 0xDF && q + 1 < end && (q[1] & 0xC0) == 0x80 &&
                starters[char32_t(*q & 0x1F) << 6 | char32_t(q[1] & 0x3F)]) {
                ++q;
                continue;
            }
            return false;
        }
        out_.append(utf8);
        return true;
    }

    bool putCodePage(QByteArrayView utf8)
    {
        const qsizetype start = out_.size();
        out_.resize(start + utf8.size()); // never longer in the code page
        char *d = out_.data() + start;
        const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
        const auto *const end = p + utf8.size();
        const auto &bytes = codePageBytes();
        while (p < end) {
            const unsigned char b = *p;
            if (b < 0x80) {
                *d++ = char(b);
                ++p;
                continue;
            }
            char32_t c = 0;
            if (b >= 0xC2 && b <= 0xDF && end - p >= 2) {
                c = char32_t(b & 0x1F) << 6 | char32_t(p[1] & 0x3F);
                p += 2;
            } else if (b >= 0xE0 && b <= 0xEF && end - p >= 3) {
                c = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | char32_t(p[2] & 0x3F);
                p += 3;
            } else {
                return false;
            }
            const unsigned char to = bytes[c];
            if (to == 0)
                return false;
            *d++ = char(to);
        }
        out_.truncate(d - out_.constData());
        return true;
    }

    TextEncoding encoding_;
    QByteArray &out_;
};

// The items of \a theirs that \a mine lacks, each once.
dict::Items missingFrom(const dict::Items &mine, const dict::Items &theirs)
{
    dict::Items missing;
    for (const QByteArray &item : theirs) {
        if (!mine.contains(item) && !missing.contains(item))
            missing.append(item);
    }
    return missing;
}

const QByteArrayView kSuffixes[] = {dict::kDesc, dict::kSin, dict::kAnt};

// The folded hash of the name \a name followed by \a suffix, in the
// dictionary's encoding, without making that name.
std::uint64_t foldedHashOf(TextEncoding encoding, QByteArrayView name,
                           QByteArrayView suffix = {}) noexcept
{
    if (encoding == TextEncoding::Utf8) {
        if (suffix.isEmpty())
            return utf8::foldedHash(name);
        std::string joined(name.data(), std::size_t(name.size()));
        joined.append(suffix.data(), std::size_t(suffix.size()));
        return utf8::foldedHash(QByteArrayView(joined.data(), qsizetype(joined.size())));
    }
    std::uint64_t h = 0xcbf29ce484222325u;
    for (const QByteArrayView part : {name, suffix}) {
        for (const char c : part)
            h = (h ^ cp1251::fold(static_cast<unsigned char>(c))) * 0x100000001b3u;
    }
    return h ^ (h >> 29);
}

// The first of \a count names (hash(i) their folded hashes, same(i, j)
// whether two are one without regard to case) that repeats one before it:
// {earlier, later}; {-1, -1} when all differ. An open table of indexes
// rather than a set of nodes: a million names would be a million
// allocations.
template <class Hash, class Same>
std::pair<qsizetype, qsizetype> firstRepeat(std::size_t count, Hash hash, Same same)
{
    std::size_t size = 16;
    int bits = 4;
    while (size < count * 2) {
        size *= 2;
        ++bits;
    }
    std::vector<std::uint32_t> table(size, 0); // index + 1
    std::vector<std::uint64_t> hashes(size);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t h = hash(i);
        // The slot from the top bits, mixed: a hash may keep its low bits
        // for tags of its own (the UTF-8 one does).
        const std::size_t start = std::size_t((h * 0x9E3779B97F4A7C15u) >> (64 - bits));
        for (std::size_t at = start;; at = (at + 1) & (size - 1)) {
            if (table[at] == 0) {
                table[at] = std::uint32_t(i + 1);
                hashes[at] = h;
                break;
            }
            if (hashes[at] == h && same(table[at] - 1, i))
                return {qsizetype(table[at] - 1), qsizetype(i)};
        }
    }
    return {-1, -1};
}

// A name with a suffix, made in a buffer that is used again rather than
// allocated for each lookup.
class NameBuffer
{
  public:
    QByteArrayView with(QByteArrayView name, QByteArrayView suffix)
    {
        buffer_.assign(name.data(), std::size_t(name.size()));
        buffer_.append(suffix.data(), std::size_t(suffix.size()));
        return QByteArrayView(buffer_.data(), qsizetype(buffer_.size()));
    }

  private:
    std::string buffer_;
};

// Whether the list value \a value reads as list \a k of \a e. A value that
// holds exactly the items, each ended by ";", reads as them unless an item
// holds a ";" or the last is empty; anything else is decoded and compared.
bool readsAs(TextEncoding encoding, QByteArrayView value, const ImportPlan &plan,
             const PlannedEntry &e, std::size_t k)
{
    const ItemRun list = e.lists[k];
    qsizetype pos = 0;
    bool exact = true;
    for (std::uint32_t i = 0; i < list.count && exact; ++i) {
        const QByteArrayView item = plan.bytesOf(plan.items[list.first + i]);
        exact = value.size() - pos > item.size() && value[pos + item.size()] == ';' &&
                value.sliced(pos, item.size()) == item && !contains(item, ';');
        pos += item.size() + 1;
    }
    if (exact && pos == value.size() &&
        (list.count == 0 || plan.items[list.first + list.count - 1].size > 0))
        return true;
    // As dict::decodeList reads the value, item by item, without making the
    // items: a remainder of one character is none, one without ";" the last.
    const auto charLength = [&](qsizetype at) -> qsizetype {
        if (encoding != TextEncoding::Utf8)
            return 1;
        const auto b = static_cast<unsigned char>(value[at]);
        return b >= 0xF0 && b <= 0xF4   ? 4
               : b >= 0xE0 && b <= 0xEF ? 3
               : b >= 0xC2 && b <= 0xDF ? 2
                                        : 1;
    };
    std::uint32_t matched = 0;
    const qsizetype n = value.size();
    pos = 0;
    while (pos < n && n - pos > charLength(pos)) {
        const auto *semi =
            static_cast<const char *>(std::memchr(value.data() + pos, ';', std::size_t(n - pos)));
        const qsizetype at = semi ? semi - value.data() : n;
        if (matched == list.count ||
            value.sliced(pos, at - pos) != plan.bytesOf(plan.items[list.first + matched]))
            return false;
        ++matched;
        if (!semi)
            break;
        pos = at + 1;
    }
    return matched == list.count;
}

Standing standingWith(const LineList &lines, const ImportPlan &plan, const PlannedEntry &e,
                      NameBuffer &names)
{
    const TextEncoding encoding = lines.encoding();
    const QByteArrayView name = plan.nameOf(e);
    if (e.expression) {
        const qsizetype line = lines.indexOfName(names.with(name, dict::kVir));
        if (line < 0)
            return Standing::New;
        return readsAs(encoding, lines.valueAt(line), plan, e, 0) ? Standing::Same
                                                                  : Standing::Differs;
    }
    if (lines.valueOf(name) != dict::kWordValue)
        return Standing::New;
    for (std::size_t k = 0; k < 3; ++k) {
        if (e.lists[k].present &&
            !readsAs(encoding, lines.valueOf(names.with(name, kSuffixes[k])), plan, e, k))
            return Standing::Differs;
    }
    return Standing::Same;
}

// standingWith for every entry of \a plan, the lookups a block at a time so
// that their waits on memory overlap (LineList::indexesOfNames), with
// \a untouched[i] set when the lines hold none of entry i's names. Asks
// \a report(i) every so many entries.
// The lines an entry's names stand on, as standingsOf found them: the word
// line (or the expression's), then each list's that the entry has; -1 for
// none.
using FoundLines = std::array<std::int32_t, 4>;

template <class Report>
void standingsOf(const LineList &lines, const ImportPlan &plan, std::vector<Standing> &standings,
                 std::vector<char> &untouched, Report &&report,
                 std::vector<FoundLines> *lineOf = nullptr)
{
    const TextEncoding encoding = lines.encoding();
    const std::vector<PlannedEntry> &all = plan.entries;
    const std::size_t count = all.size();
    standings.assign(count, Standing::New);
    untouched.assign(count, 0);
    if (lineOf)
        lineOf->assign(count, FoundLines{-1, -1, -1, -1});
    lines.ensureIndexed();
    // Small enough that the lines the lookups fetched are still at hand
    // when their values are read.
    constexpr std::size_t kBlock = 512;
    std::string names;
    std::vector<std::pair<std::size_t, std::size_t>> runs; // in names
    std::vector<QByteArrayView> views;
    std::vector<qsizetype> found;
    std::vector<std::size_t> firstOf(kBlock + 1);
    for (std::size_t begin = 0; begin < count; begin += kBlock) {
        report(begin);
        const std::size_t end = std::min(count, begin + kBlock);
        names.clear();
        runs.clear();
        const auto add = [&](QByteArrayView name, QByteArrayView suffix) {
            runs.emplace_back(names.size(), std::size_t(name.size() + suffix.size()));
            names.append(name.data(), std::size_t(name.size()));
            names.append(suffix.data(), std::size_t(suffix.size()));
        };
        for (std::size_t i = begin; i < end; ++i) {
            const PlannedEntry &e = all[i];
            firstOf[i - begin] = runs.size();
            const QByteArrayView name = plan.nameOf(e);
            add(name, e.expression ? dict::kVir : QByteArrayView());
            for (std::size_t k = 0; k < 3 && !e.expression; ++k) {
                if (e.lists[k].present)
                    add(name, kSuffixes[k]);
            }
        }
        firstOf[end - begin] = runs.size();
        views.clear();
        for (const auto &[offset, size] : runs)
            views.emplace_back(names.data() + offset, qsizetype(size));
        found.resize(views.size());
        lines.indexesOfNames(views.data(), views.size(), found.data());
        for (std::size_t i = begin; i < end; ++i) {
            const PlannedEntry &e = all[i];
            const std::size_t first = firstOf[i - begin];
            const std::size_t last = firstOf[i - begin + 1];
            untouched[i] = std::all_of(found.begin() + std::ptrdiff_t(first),
                                       found.begin() + std::ptrdiff_t(last),
                                       [](qsizetype line) { return line < 0; });
            if (lineOf) {
                FoundLines &at = (*lineOf)[i];
                at[0] = std::int32_t(found[first]);
                std::size_t next = first + 1;
                for (std::size_t k = 0; k < 3 && !e.expression; ++k) {
                    if (e.lists[k].present)
                        at[k + 1] = std::int32_t(found[next++]);
                }
            }
            const qsizetype line = found[first];
            if (line < 0 || (!e.expression && lines.valueAt(line) != dict::kWordValue))
                continue; // new
            if (e.expression) {
                standings[i] = readsAs(encoding, lines.valueAt(line), plan, e, 0)
                                   ? Standing::Same
                                   : Standing::Differs;
                continue;
            }
            standings[i] = Standing::Same;
            std::size_t at = first + 1;
            for (std::size_t k = 0; k < 3; ++k) {
                if (!e.lists[k].present)
                    continue;
                const qsizetype listLine = found[at++];
                const QByteArrayView value =
                    listLine < 0 ? QByteArrayView() : lines.valueAt(listLine);
                if (!readsAs(encoding, value, plan, e, k)) {
                    standings[i] = Standing::Differs;
                    break;
                }
            }
        }
    }
}

// Whether no two entries of \a plan write lines of one name. Entries of one
// name are refused before (planImport), and no suffix ends another, so two
// entries meet only where a word's name is another entry's with a suffix:
// the word «abcDesc» and the word «abc»'s meaning, the word «xVir» and the
// expression «x». Only a word whose name ends in a suffix, in any case, can
// be one; each of those few stems is looked for among all the entries, in
// one pass. In UTF-8 two letters past ASCII fold to a suffix's letter
// (U+017F to «s», U+0130 to «i»): a name with either is taken as one that
// may meet another.
bool independent(TextEncoding encoding, const ImportPlan &plan)
{
    // The suffixes: a word's three lists, then the expression's.
    static constexpr QByteArrayView kAllSuffixes[] = {dict::kDesc, dict::kSin, dict::kAnt,
                                                      dict::kVir};
    struct Stem {
        QByteArray name; // the word's name less the suffix
        std::uint64_t hash;
        std::size_t suffix; // in kAllSuffixes
    };
    std::vector<Stem> stems;
    for (const PlannedEntry &e : plan.entries) {
        const QByteArrayView name = plan.nameOf(e);
        if (encoding == TextEncoding::Utf8 &&
            (name.contains("\xC5\xBF") || name.contains("\xC4\xB0")))
            return false;
        if (e.expression)
            continue;
        for (std::size_t k = 0; k < std::size(kAllSuffixes); ++k) {
            const QByteArrayView suffix = kAllSuffixes[k];
            if (name.size() > suffix.size() &&
                codec::equalsFolded(encoding, name.last(suffix.size()), suffix)) {
                const QByteArrayView stem = name.first(name.size() - suffix.size());
                stems.push_back({stem.toByteArray(), foldedHashOf(encoding, stem), k});
            }
        }
    }
    if (stems.empty())
        return true;
    std::sort(stems.begin(), stems.end(),
              [](const Stem &a, const Stem &b) { return a.hash < b.hash; });
    for (const PlannedEntry &e : plan.entries) {
        const QByteArrayView name = plan.nameOf(e);
        const std::uint64_t h = foldedHashOf(encoding, name);
        auto it = std::lower_bound(stems.begin(), stems.end(), h,
                                   [](const Stem &s, std::uint64_t v) { return s.hash < v; });
        for (; it != stems.end() && it->hash == h; ++it) {
            const bool meets =
                it->suffix == 3 ? e.expression : !e.expression && e.lists[it->suffix].present;
            if (meets && codec::equalsFolded(encoding, it->name, name))
                return false;
        }
    }
    return true;
}

// dict::encodeList of list \a list of \a plan: each item followed by ";".
QByteArray encodedList(const ImportPlan &plan, const ItemRun &list)
{
    qsizetype size = 0;
    for (std::uint32_t i = 0; i < list.count; ++i)
        size += plan.items[list.first + i].size + 1;
    QByteArray out;
    out.reserve(size);
    for (std::uint32_t i = 0; i < list.count; ++i)
        out.append(plan.bytesOf(plan.items[list.first + i])).append(';');
    return out;
}

// What writeEntry does for an entry that differs, on the lines that
// standingsOf found for it (the lines have not moved since: no other entry
// has a name of it, and no line was taken out above). Returns nothing when
// it cannot tell (a line of another kind, which writeEntry refuses, naming
// it); else whether it changed anything, and sets \a removed when it took a
// line out, which moves the lines below.
std::optional<bool> rewriteEntry(LineList &lines, const ImportPlan &plan, const PlannedEntry &e,
                                 OnConflict choice, const FoundLines &at, bool &removed)
{
    const TextEncoding encoding = lines.encoding();
    const QByteArrayView name = plan.nameOf(e);
    const auto lineOf = [&](QByteArrayView suffix, QByteArrayView value) {
        QByteArray line;
        line.reserve(name.size() + suffix.size() + 1 + value.size());
        line.append(name).append(suffix).append('=').append(value);
        return line;
    };
    if (e.expression) {
        const qsizetype i = at[0];
        const QByteArrayView value = lines.valueAt(i);
        const dict::Items theirs = *plan.listOf(e, 0);
        QByteArray now;
        if (choice == OnConflict::Join) {
            now = dict::appendToList(value, missingFrom(dict::decodeList(value, encoding), theirs),
                                     encoding);
        } else {
            if (value == dict::kWordValue)
                return std::nullopt; // the word «…Vir»: writeExpression refuses
            now = dict::encodeList(theirs);
        }
        if (now.isEmpty()) {
            lines.remove(i);
            removed = true;
        } else {
            lines.replace(i, lineOf(dict::kVir, now));
        }
        return true;
    }
    std::array<std::optional<QByteArray>, 3> values;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!e.lists[k].present)
            continue;
        const qsizetype i = at[k + 1];
        const QByteArrayView value = i < 0 ? QByteArrayView() : lines.valueAt(i);
        // A list that reads the same keeps its bytes.
        if (readsAs(encoding, value, plan, e, k))
            continue;
        if (choice == OnConflict::Take) {
            values[k] = encodedList(plan, e.lists[k]);
        } else {
            const dict::Items missing =
                missingFrom(dict::decodeList(value, encoding), *plan.listOf(e, k));
            if (!missing.isEmpty())
                values[k] = dict::appendToList(value, missing, encoding);
        }
        if (values[k] && i >= 0 && lines.valueAt(i) == dict::kWordValue) {
            if (!values[k]->isEmpty())
                return std::nullopt; // another word's line: writeWordValues refuses
            values[k].reset();       // an emptied list leaves that word alone
        }
    }
    if (std::none_of(values.begin(), values.end(), [](const auto &v) { return v.has_value(); }))
        return false;
    // As writeWordValues: the word line in the file's spelling of the name,
    // then each list in place, appended or taken out.
    const QByteArray word = lineOf({}, dict::kWordValue);
    if (lines.line(at[0]) != word)
        lines.replace(at[0], word);
    std::array<qsizetype, 3> listLines = {at[1], at[2], at[3]};
    for (std::size_t k = 0; k < 3; ++k) {
        if (!values[k])
            continue;
        const qsizetype i = listLines[k];
        if (values[k]->isEmpty()) {
            if (i < 0)
                continue;
            lines.remove(i);
            removed = true;
            for (qsizetype &later : listLines) {
                if (later > i)
                    --later;
            }
        } else if (i >= 0) {
            lines.replace(i, lineOf(kSuffixes[k], *values[k]));
        } else {
            lines.append(lineOf(kSuffixes[k], *values[k]));
        }
    }
    return true;
}

// Writes one entry as \a choice decides; false when nothing was to change.
bool writeEntry(LineList &lines, const ImportPlan &plan, const PlannedEntry &e, OnConflict choice)
{
    // Lines appended may outgrow the name index, which then waits for a
    // few scans before it is built again: a million entries would make
    // that a million scans.
    lines.ensureIndexed();
    const Standing standing = standingOf(lines, plan, e);
    if (standing == Standing::Same || (standing == Standing::Differs && choice == OnConflict::Keep))
        return false;
    const QByteArrayView name = plan.nameOf(e);
    const TextEncoding encoding = lines.encoding();
    if (e.expression) {
        const dict::Items explanation = *plan.listOf(e, 0);
        if (standing == Standing::Differs && choice == OnConflict::Join) {
            const QByteArray line = dict::concat(name, dict::kVir);
            const QByteArrayView value = lines.valueOf(line);
            lines.setValue(
                line,
                dict::appendToList(
                    value, missingFrom(dict::decodeList(value, encoding), explanation), encoding));
        } else {
            dict::writeExpression(lines, name, explanation);
        }
        return true;
    }
    std::array<std::optional<QByteArray>, 3> values;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!e.lists[k].present)
            continue;
        const dict::Items theirs = *plan.listOf(e, k);
        if (standing == Standing::New) {
            values[k] = dict::encodeList(theirs);
            continue;
        }
        // A list that reads the same keeps its bytes.
        const QByteArrayView value = lines.valueOf(dict::concat(name, kSuffixes[k]));
        const dict::Items mine = dict::decodeList(value, encoding);
        if (mine == theirs)
            continue;
        if (choice == OnConflict::Take) {
            values[k] = dict::encodeList(theirs);
        } else {
            const dict::Items missing = missingFrom(mine, theirs);
            if (!missing.isEmpty())
                values[k] = dict::appendToList(value, missing, encoding);
        }
    }
    if (std::none_of(values.begin(), values.end(), [](const auto &v) { return v.has_value(); }))
        return false;
    dict::writeWordValues(lines, name, values);
    return true;
}

} // namespace

std::optional<QStringList> ImportSource::listOf(const ImportEntry &e, std::size_t k) const
{
    const ItemRun list = e.lists[k];
    if (!list.present)
        return std::nullopt;
    QStringList texts;
    texts.reserve(qsizetype(list.count));
    for (std::uint32_t i = 0; i < list.count; ++i)
        texts.append(QString::fromUtf8(bytesOf(items[list.first + i])));
    return texts;
}

std::optional<dict::Items> ImportPlan::listOf(const PlannedEntry &e, std::size_t k) const
{
    const ItemRun list = e.lists[k];
    if (!list.present)
        return std::nullopt;
    dict::Items out;
    out.reserve(qsizetype(list.count));
    for (std::uint32_t i = 0; i < list.count; ++i)
        out.append(bytesOf(items[list.first + i]).toByteArray());
    return out;
}

std::optional<ImportFormat> importFormatNamed(const QString &name)
{
    if (name == u"csv")
        return ImportFormat::Csv;
    if (name == u"tsv")
        return ImportFormat::Tsv;
    if (name == u"dic")
        return ImportFormat::Dic;
    return std::nullopt;
}

ImportFormat importFormatOfFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"dic")
        return ImportFormat::Dic;
    if (suffix == u"tsv" || suffix == u"tab")
        return ImportFormat::Tsv;
    return ImportFormat::Csv;
}

std::optional<OnConflict> onConflictNamed(const QString &name)
{
    if (name == u"keep")
        return OnConflict::Keep;
    if (name == u"take")
        return OnConflict::Take;
    if (name == u"join")
        return OnConflict::Join;
    return std::nullopt;
}

ImportSource readImportSource(ImportFormat format, const QString &path,
                              const ImportProgress &progress)
{
    ImportSource source;
    source.path = path;
    source.format = format;
    if (format == ImportFormat::Dic) {
        readDictionaryEntries(source, progress);
        return source;
    }
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw StoreError(failure::CannotOpen{path});
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StoreError(failure::CannotOpen{path});
    file.close();
    const bool tsv = format == ImportFormat::Tsv;
    TableText text = tableText(std::move(bytes));
    source.encoding = text.encoding;
    const char delimiter = delimiterOf(text.utf8, tsv);
    source.delimiter = delimiterName(QLatin1Char(delimiter));
    source.text = std::move(text.utf8);
    // A row of our export is about 180 bytes.
    source.entries.reserve(std::size_t(source.text.size() / 128));
    source.items.reserve(std::size_t(source.text.size() / 32));
    TableEntries entries(source, tsv, text.marked);
    scanTable(
        source.text, path, delimiter,
        [&](qsizetype line, const CellRun *cells, std::size_t count) {
            entries.row(line, cells, count);
        },
        progress);
    entries.finish();
    source.entries.shrink_to_fit();
    source.items.shrink_to_fit();
    return source;
}

Standing standingOf(const LineList &lines, const ImportPlan &plan, const PlannedEntry &e)
{
    NameBuffer names;
    return standingWith(lines, plan, e, names);
}

ImportPlan planImport(const LineList &lines, const ImportSource &source,
                      const ImportProgress &progress)
{
    static constexpr Field kWordFields[] = {Field::Meaning, Field::Synonyms, Field::Antonyms};
    const TextEncoding encoding = lines.encoding();
    ImportPlan plan;
    plan.path = source.path;
    // Each half of a big file on a thread of its own, into a text and items
    // of its own that are joined after; the refusal of the first half, when
    // both have one, is the one the user reads first.
    struct Half {
        QByteArray text;
        std::vector<TextRun> items;
    };
    const std::size_t count = source.entries.size();
    plan.entries.resize(count);
    Half halves[2];
    std::exception_ptr failures[2];
    const auto encodeRange = [&](std::size_t begin, std::size_t end, Half &half,
                                 std::exception_ptr &failure) {
        try {
            std::size_t bytes = 0;
            for (std::size_t i = begin; i < end; ++i)
                bytes += source.entries[i].name.size + 1;
            half.text.reserve(qsizetype(bytes + std::size_t(source.text.size()) * (end - begin) /
                                                    std::max<std::size_t>(count, 1)));
            Encoder encoder(encoding, half.text);
            for (std::size_t i = begin; i < end; ++i) {
                const ImportEntry &entry = source.entries[i];
                PlannedEntry &planned = plan.entries[i];
                planned.expression = entry.expression;
                planned.line = entry.line;
                const Field nameField = entry.expression ? Field::Expression : Field::Word;
                try {
                    planned.name = encoder.put(source.bytesOf(entry.name), nameField);
                    for (std::size_t k = 0; k < 3; ++k) {
                        const ItemRun list = entry.lists[k];
                        planned.lists[k] = {std::uint32_t(half.items.size()), list.count,
                                            list.present};
                        const Field field = entry.expression ? Field::Explanation : kWordFields[k];
                        for (std::uint32_t j = 0; j < list.count; ++j)
                            half.items.push_back(
                                encoder.put(source.bytesOf(source.items[list.first + j]), field));
                    }
                } catch (const StoreError &e) {
                    const failure::NotInCodePage *character = e.factsAs<failure::NotInCodePage>();
                    if (!character)
                        throw;
                    throw StoreError(failure::ImportNotInCodePage{
                        source.path, entry.line, nameField, source.nameOf(entry), *character});
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    };
    std::size_t middle = count;
    if (parallel::worthAThread(count)) {
        middle = count / 2;
        parallel::both([&] { encodeRange(middle, count, halves[1], failures[1]); },
                       [&] { encodeRange(0, middle, halves[0], failures[0]); });
    } else {
        encodeRange(0, count, halves[0], failures[0]);
    }
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
    if (halves[0].text.size() + halves[1].text.size() >=
        qsizetype(std::numeric_limits<std::uint32_t>::max()))
        throw StoreError(failure::DictionaryTooLarge{});
    plan.text = std::move(halves[0].text);
    plan.items = std::move(halves[0].items);
    const auto textShift = std::uint32_t(plan.text.size());
    const auto itemShift = std::uint32_t(plan.items.size());
    plan.text.append(halves[1].text);
    halves[1].text.clear();
    plan.items.reserve(plan.items.size() + halves[1].items.size());
    for (TextRun run : halves[1].items) {
        run.offset += textShift;
        plan.items.push_back(run);
    }
    halves[1].items = {};
    for (std::size_t i = middle; i < count; ++i) {
        plan.entries[i].name.offset += textShift;
        for (ItemRun &list : plan.entries[i].lists)
            list.first += itemShift;
    }
    if (progress && !progress(400))
        throw ImportCancelled();

    // One entry twice would be written twice, the second over the first. A
    // word and an expression of one name are two entries: the expression's
    // key keeps its suffix.
    const std::vector<PlannedEntry> &all = plan.entries;
    const auto [first, again] = firstRepeat(
        all.size(),
        [&](std::size_t i) {
            return foldedHashOf(encoding, plan.nameOf(all[i]), all[i].expression ? "\x01" : "");
        },
        [&](std::size_t i, std::size_t j) {
            return all[i].expression == all[j].expression &&
                   codec::equalsFolded(encoding, plan.nameOf(all[i]), plan.nameOf(all[j]));
        });
    if (again >= 0) {
        const PlannedEntry &e = plan.entries[std::size_t(again)];
        failure::ImportRefused facts = refusal(source.path, e.line, Reason::Twice);
        facts.field = e.expression ? Field::Expression : Field::Word;
        facts.text = codec::toUnicode(encoding, plan.nameOf(e));
        facts.expected = plan.entries[std::size_t(first)].line;
        refuse(std::move(facts));
    }
    if (progress && !progress(500))
        throw ImportCancelled();

    std::vector<char> untouched;
    standingsOf(
        lines, plan, plan.standings, untouched,
        [&](std::size_t i) {
            if (progress && !progress(500 + int(i * 500 / count)))
                throw ImportCancelled();
        },
        &plan.foundLines);
    for (const Standing standing : plan.standings) {
        switch (standing) {
        case Standing::New:
            ++plan.fresh;
            break;
        case Standing::Differs:
            ++plan.differing;
            break;
        case Standing::Same:
            ++plan.same;
            break;
        }
    }
    if (progress && !progress(1000))
        throw ImportCancelled();
    return plan;
}

namespace
{

// The lines of a new entry, as writing it would append them: each made
// once, at its full size.
void linesOf(const ImportPlan &plan, const PlannedEntry &e, std::vector<QByteArray> &out)
{
    const QByteArrayView name = plan.nameOf(e);
    const auto add = [&](QByteArrayView suffix, const ItemRun *list) {
        qsizetype size = name.size() + suffix.size() + 1;
        if (list) {
            if (list->count == 0)
                return;
            for (std::uint32_t i = 0; i < list->count; ++i)
                size += plan.items[list->first + i].size + 1;
        } else {
            size += dict::kWordValue.size();
        }
        QByteArray line;
        line.reserve(size);
        line.append(name).append(suffix).append('=');
        if (!list) {
            line.append(dict::kWordValue);
        } else {
            for (std::uint32_t i = 0; i < list->count; ++i)
                line.append(plan.bytesOf(plan.items[list->first + i])).append(';');
        }
        out.push_back(std::move(line));
    };
    if (e.expression) {
        add(dict::kVir, &e.lists[0]);
        return;
    }
    add({}, nullptr);
    for (std::size_t k = 0; k < 3; ++k) {
        if (e.lists[k].present)
            add(kSuffixes[k], &e.lists[k]);
    }
}

// Thrown out of the change when no entry would change a line, so that the
// file is not written for nothing.
struct NothingToWrite {
};

// Writes the entries of \a plan into \a lines. Most entries of a big import
// are new and touch no line the dictionary or another entry has: their lines
// are appended at once, the rest written one by one, in order. When two
// entries would write lines of one name («abc» and the word «abcDesc»),
// every entry is written one by one, so that the second meets the first.
qsizetype writePlan(LineList &lines, const ImportPlan &plan, OnConflict choice,
                    const ImportProgress &progress, bool planned)
{
    const auto report = [&](int permille) {
        if (progress && !progress(permille))
            throw ImportCancelled();
    };
    lines.ensureIndexed();
    const TextEncoding encoding = lines.encoding();
    const std::vector<PlannedEntry> &all = plan.entries;
    const std::size_t count = all.size();

    // What each entry is to the lines as they are now (another program may
    // have written them since the preview), and which new entries the
    // lines hold no line of.
    std::vector<Standing> standingNow;
    std::vector<char> untouched;
    std::vector<FoundLines> foundNow;
    // The lines as the preview found them, unless they changed since.
    planned = planned && plan.standings.size() == count && plan.foundLines.size() == count;
    if (planned) {
        untouched.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const FoundLines &at = plan.foundLines[i];
            untouched[i] = std::all_of(at.begin(), at.end(), [](std::int32_t l) { return l < 0; });
        }
    } else {
        standingsOf(
            lines, plan, standingNow, untouched,
            [&](std::size_t i) { report(int(i * 300 / std::max<std::size_t>(count, 1))); },
            &foundNow);
    }
    const std::vector<Standing> &standing = planned ? plan.standings : standingNow;
    const std::vector<FoundLines> &found = planned ? plan.foundLines : foundNow;
    const bool anyWrites = std::any_of(standing.begin(), standing.end(), [&](Standing s) {
        return s == Standing::New || (s == Standing::Differs && choice != OnConflict::Keep);
    });
    if (!anyWrites)
        throw NothingToWrite();
    report(300);
    const bool apart = independent(encoding, plan);
    report(350);

    qsizetype written = 0;
    const auto one = [&](const PlannedEntry &e) {
        try {
            if (writeEntry(lines, plan, e, choice))
                ++written;
        } catch (const StoreError &error) {
            const failure::NameTaken *taken = error.factsAs<failure::NameTaken>();
            if (!taken)
                throw;
            throw StoreError(failure::ImportNameTaken{plan.path, e.line, *taken});
        }
    };
    if (!apart || importOneByOne) {
        for (std::size_t i = 0; i < count; ++i) {
            if ((i & 0x3FFF) == 0)
                report(350 + int(i * 650 / count));
            one(all[i]);
        }
        return written;
    }

    // In the file's order: a run of untouched entries goes in at once, as
    // writing them one by one would append it. An entry that writes nothing
    // is passed over: no other entry's write can change that.
    std::vector<QByteArray> appended;
    appended.reserve(count * 3);
    bool moved = false;
    // The lines an entry that differs rewrites lie anywhere in a big file:
    // asked for a few entries ahead, where each line starts, then its bytes.
    constexpr std::size_t kAhead = 8;
    const auto prefetch = [&](std::size_t i, bool bytes) {
        if (i >= count || standing[i] != Standing::Differs)
            return;
        for (const std::int32_t line : found[i]) {
            if (line < 0 || line >= lines.count())
                continue;
            if (bytes)
                lines.prefetchLine(line);
            else
                lines.prefetchSpan(line);
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        if ((i & 0xFFFF) == 0)
            report(350 + int(i * 650 / count));
        prefetch(i + 2 * kAhead, false);
        prefetch(i + kAhead, true);
        if (untouched[i] && standing[i] == Standing::New) {
            linesOf(plan, all[i], appended);
            ++written;
            continue;
        }
        if (standing[i] == Standing::Same ||
            (standing[i] == Standing::Differs && choice == OnConflict::Keep))
            continue;
        lines.appendUnnamed(appended);
        appended.clear();
        // An entry that differs changes the lines found for it, while no line
        // above has been taken out; else, and where that cannot tell, it is
        // written as any other.
        std::optional<bool> changed;
        if (!moved && standing[i] == Standing::Differs)
            changed = rewriteEntry(lines, plan, all[i], choice, found[i], moved);
        if (changed) {
            written += *changed ? 1 : 0;
            continue;
        }
        const std::vector<LineList::Edit> *edits = lines.recording();
        const std::size_t noted = edits ? edits->size() : 0;
        one(all[i]);
        // A line taken out moves those below it; without the notes, any
        // write may have.
        moved = moved || !edits ||
                std::any_of(edits->begin() + std::ptrdiff_t(noted), edits->end(),
                            [](const LineList::Edit &edit) { return !edit.after; });
    }
    lines.appendUnnamed(appended);
    return written;
}

} // namespace

bool importOneByOne = false;

qsizetype importInto(DictionaryFile &file, const ImportPlan &plan, OnConflict choice,
                     const ImportProgress &progress)
{
    qsizetype written = 0;
    try {
        file.changeOnDisk(
            [&](LineList &lines) {
                const bool planned = plan.linesVersion && *plan.linesVersion == file.linesVersion();
                written = writePlan(lines, plan, choice, progress, planned);
                // The last moment to stop: past it the save runs to its end.
                if (progress && !progress(1000))
                    throw ImportCancelled();
            },
            QStringLiteral("импорт из «%1»").arg(QFileInfo(plan.path).fileName()));
    } catch (const NothingToWrite &) {
        return 0;
    }
    return written;
}

} // namespace exchange
