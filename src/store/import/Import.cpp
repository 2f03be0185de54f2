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

#include <algorithm>
#include <exception>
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

// A cell's items: its lines, as the entry dialogs read a field's lines (a
// last empty line is none).
QStringList itemsOf(const QString &cell)
{
    if (cell.isEmpty())
        return {};
    QStringList items;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= cell.size(); ++i) {
        if (i < cell.size() && cell[i] != u'\n' && cell[i] != u'\r')
            continue;
        items.append(cell.sliced(from, i - from));
        if (i + 1 < cell.size() && cell[i] == u'\r' && cell[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    if (!items.isEmpty() && items.constLast().isEmpty())
        items.removeLast();
    return items;
}

// What no dictionary can hold in a name, said of the row's line.
void checkName(const QString &path, qsizetype line, bool expression, const QString &name)
{
    if (name.trimmed().isEmpty())
        refuse(path, line, Reason::NoName, expression, name);
    if (name.contains(u'\n') || name.contains(u'\r'))
        refuse(path, line, Reason::LineBreakInName, expression, name);
    if (name.contains(u'='))
        refuse(path, line, Reason::EqualsInName, expression, name);
}

bool isHeaderCell(const QString &cell, std::initializer_list<const char *> names)
{
    const QString folded = cell.trimmed().toCaseFolded();
    return std::any_of(names.begin(), names.end(),
                       [&](const char *n) { return folded == QString::fromUtf8(n); });
}

void readTableEntries(ImportSource &source, const Table &table)
{
    source.encoding = table.encoding;
    source.delimiter = delimiterName(table.delimiter);
    if (table.rows.empty()) {
        source.layout = QStringLiteral("слово и значение");
        return;
    }
    const TableRow &first = table.rows.front();
    const qsizetype columns = first.cells.size();
    const bool exportColumns = columns == kExportColumns;
    if (!exportColumns && columns != 2) {
        failure::ImportRefused facts = refusal(source.path, first.line, Reason::FirstRowColumns);
        facts.count = columns;
        refuse(std::move(facts));
    }
    source.layout =
        exportColumns ? QStringLiteral("столбцы экспорта") : QStringLiteral("слово и значение");
    std::size_t from = 0;
    if (exportColumns
            ? isHeaderCell(first.cells[0], {"вид", "kind", "тип"})
            : isHeaderCell(first.cells[0], {"слово", "word", "имя", "название", "name", "термин",
                                            "term", "front"}) &&
                  isHeaderCell(first.cells[1], {"значение", "meaning", "definition", "определение",
                                                "перевод", "translation", "back"}))
        from = 1;

    source.entries.reserve(table.rows.size() - from);
    for (std::size_t r = from; r < table.rows.size(); ++r) {
        const TableRow &row = table.rows[r];
        if (row.cells.size() != columns) {
            failure::ImportRefused facts = refusal(source.path, row.line, Reason::ColumnCount);
            facts.count = row.cells.size();
            facts.expected = columns;
            refuse(std::move(facts));
        }
        ImportEntry entry;
        entry.line = row.line;
        if (!exportColumns) {
            entry.name = row.cells[0];
            checkName(source.path, row.line, false, entry.name);
            entry.lists[0] = itemsOf(row.cells[1]);
            source.entries.push_back(std::move(entry));
            continue;
        }
        const QString kind = row.cells[0].trimmed().toCaseFolded();
        if (kind == kWordKind || kind == u"word") {
            for (int k = 0; k < 3; ++k)
                entry.lists[std::size_t(k)] = itemsOf(row.cells[2 + k]);
            if (!row.cells[5].isEmpty()) {
                failure::ImportRefused facts = refusal(source.path, row.line, Reason::WrongColumn);
                facts.field = Field::Word;
                facts.text = row.cells[1];
                facts.column = Field::Explanation;
                refuse(std::move(facts));
            }
        } else if (kind == kExpressionKind || kind == u"expression") {
            entry.expression = true;
            static constexpr Field kColumns[] = {Field::Meaning, Field::Synonyms, Field::Antonyms};
            for (int k = 2; k < 5; ++k) {
                if (row.cells[k].isEmpty())
                    continue;
                failure::ImportRefused facts = refusal(source.path, row.line, Reason::WrongColumn);
                facts.field = Field::Expression;
                facts.text = row.cells[1];
                facts.column = kColumns[k - 2];
                refuse(std::move(facts));
            }
            entry.lists[0] = itemsOf(row.cells[5]);
        } else {
            failure::ImportRefused facts = refusal(source.path, row.line, Reason::UnknownKind);
            facts.text = row.cells[0];
            refuse(std::move(facts));
        }
        entry.name = row.cells[1];
        checkName(source.path, row.line, entry.expression, entry.name);
        source.entries.push_back(std::move(entry));
    }

    // The expression list also shows a word whose name ends in "Vir" (the
    // names are shared); exported, that shadow has no explanation, and it
    // comes back with the word.
    QSet<QString> words;
    for (const ImportEntry &e : source.entries) {
        if (!e.expression && e.name.endsWith(QLatin1String("Vir")))
            words.insert(e.name);
    }
    std::erase_if(source.entries, [&](const ImportEntry &e) {
        if (!e.expression || !e.lists[0]->isEmpty())
            return false;
        if (words.contains(e.name + QLatin1String("Vir")))
            return true;
        refuse(source.path, e.line, Reason::NoExplanation, true, e.name);
    });
}

QStringList textsOf(TextEncoding encoding, const dict::Items &items)
{
    QStringList texts;
    texts.reserve(items.size());
    for (const QByteArray &item : items)
        texts.append(codec::toUnicode(encoding, item));
    return texts;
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
        entry.name = codec::toUnicode(encoding, name);
        entry.line = qsizetype(i) + 1;
        entry.lists = {textsOf(encoding, word.meaning), textsOf(encoding, word.synonyms),
                       textsOf(encoding, word.antonyms)};
        source.entries.push_back(std::move(entry));
    }
    if (progress && !progress(700))
        throw ImportCancelled();
    for (const std::uint32_t i : found.expressions) {
        const QByteArrayView name = lines.nameAt(i);
        // A word «xVir» is not the expression «x»: it came with the words.
        if (!firstOfName(i, name) || lines.valueAt(i) == dict::kWordValue)
            continue;
        const dict::Items explanation = dict::decodeList(lines.valueAt(i));
        if (explanation.isEmpty())
            continue;
        ImportEntry entry;
        entry.expression = true;
        entry.name = codec::toUnicode(encoding, name.first(name.size() - dict::kVir.size()));
        entry.line = qsizetype(i) + 1;
        entry.lists[0] = textsOf(encoding, explanation);
        if (entry.name.trimmed().isEmpty())
            continue;
        source.entries.push_back(std::move(entry));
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
    while (size < count * 2)
        size *= 2;
    std::vector<std::uint32_t> table(size, 0); // index + 1
    std::vector<std::uint64_t> hashes(size);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t h = hash(i);
        for (std::size_t at = h & (size - 1);; at = (at + 1) & (size - 1)) {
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

// Writes one entry as \a choice decides; false when nothing was to change.
bool writeEntry(LineList &lines, const PlannedEntry &e, OnConflict choice)
{
    // Lines appended may outgrow the name index, which then waits for a
    // few scans before it is built again: a million entries would make
    // that a million scans.
    lines.ensureIndexed();
    const Standing standing = standingOf(lines, e);
    if (standing == Standing::Same || (standing == Standing::Differs && choice == OnConflict::Keep))
        return false;
    if (e.expression) {
        const QByteArray name = dict::concat(e.name, dict::kVir);
        if (standing == Standing::Differs && choice == OnConflict::Join) {
            const QByteArrayView value = lines.valueOf(name);
            lines.setValue(
                name, dict::appendToList(value, missingFrom(dict::decodeList(value), *e.lists[0])));
        } else {
            dict::writeExpression(lines, e.name, *e.lists[0]);
        }
        return true;
    }
    std::array<std::optional<QByteArray>, 3> values;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!e.lists[k])
            continue;
        if (standing == Standing::New) {
            values[k] = dict::encodeList(*e.lists[k]);
            continue;
        }
        // A list that reads the same keeps its bytes.
        const QByteArrayView value = lines.valueOf(dict::concat(e.name, kSuffixes[k]));
        const dict::Items mine = dict::decodeList(value);
        if (mine == *e.lists[k])
            continue;
        if (choice == OnConflict::Take) {
            values[k] = dict::encodeList(*e.lists[k]);
        } else {
            const dict::Items missing = missingFrom(mine, *e.lists[k]);
            if (!missing.isEmpty())
                values[k] = dict::appendToList(value, missing);
        }
    }
    if (std::none_of(values.begin(), values.end(), [](const auto &v) { return v.has_value(); }))
        return false;
    dict::writeWordValues(lines, e.name, values);
    return true;
}

} // namespace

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
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StoreError(failure::CannotOpen{path});
    const Table table = readTable(bytes, path, format == ImportFormat::Tsv, [&](int permille) {
        return !progress || progress(permille * 8 / 10);
    });
    readTableEntries(source, table);
    return source;
}

Standing standingOf(const LineList &lines, const PlannedEntry &e)
{
    if (e.expression) {
        const std::optional<dict::ExpressionEntry> stored = dict::storedExpression(lines, e.name);
        if (!stored)
            return Standing::New;
        return stored->explanation == *e.lists[0] ? Standing::Same : Standing::Differs;
    }
    if (!dict::hasWord(lines, e.name))
        return Standing::New;
    for (std::size_t k = 0; k < 3; ++k) {
        if (e.lists[k] &&
            dict::decodeList(lines.valueOf(dict::concat(e.name, kSuffixes[k]))) != *e.lists[k])
            return Standing::Differs;
    }
    return Standing::Same;
}

ImportPlan planImport(const LineList &lines, const ImportSource &source)
{
    static constexpr Field kWordFields[] = {Field::Meaning, Field::Synonyms, Field::Antonyms};
    const TextEncoding encoding = lines.encoding();
    ImportPlan plan;
    plan.path = source.path;
    const auto planned = [&](const ImportEntry &entry) {
        PlannedEntry planned;
        planned.expression = entry.expression;
        planned.line = entry.line;
        const Field nameField = entry.expression ? Field::Expression : Field::Word;
        try {
            planned.name = encoded(encoding, entry.name, nameField);
            for (std::size_t k = 0; k < 3; ++k) {
                if (!entry.lists[k])
                    continue;
                const Field field = entry.expression ? Field::Explanation : kWordFields[k];
                dict::Items items;
                items.reserve(entry.lists[k]->size());
                for (const QString &item : *entry.lists[k])
                    items.append(encoded(encoding, item, field));
                planned.lists[k] = std::move(items);
            }
        } catch (const StoreError &e) {
            const failure::NotInCodePage *character = e.factsAs<failure::NotInCodePage>();
            if (!character)
                throw;
            throw StoreError(failure::ImportNotInCodePage{source.path, entry.line, nameField,
                                                          entry.name, *character});
        }
        return planned;
    };
    // Each half of a big file on a thread of its own; the refusal of the
    // first half, when both have one, is the one the user reads first.
    const std::size_t count = source.entries.size();
    plan.entries.resize(count);
    std::exception_ptr failures[2];
    const auto encodeRange = [&](std::size_t begin, std::size_t end, std::exception_ptr &failure) {
        try {
            for (std::size_t i = begin; i < end; ++i)
                plan.entries[i] = planned(source.entries[i]);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    if (parallel::worthAThread(count)) {
        const std::size_t middle = count / 2;
        parallel::both([&] { encodeRange(middle, count, failures[1]); },
                       [&] { encodeRange(0, middle, failures[0]); });
    } else {
        encodeRange(0, count, failures[0]);
    }
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }

    // One entry twice would be written twice, the second over the first. A
    // word and an expression of one name are two entries: the expression's
    // key keeps its suffix.
    const std::vector<PlannedEntry> &all = plan.entries;
    const auto [first, again] = firstRepeat(
        all.size(),
        [&](std::size_t i) {
            return foldedHashOf(encoding, all[i].name, all[i].expression ? "\x01" : "");
        },
        [&](std::size_t i, std::size_t j) {
            return all[i].expression == all[j].expression &&
                   codec::equalsFolded(encoding, all[i].name, all[j].name);
        });
    if (again >= 0) {
        const PlannedEntry &e = plan.entries[std::size_t(again)];
        failure::ImportRefused facts = refusal(source.path, e.line, Reason::Twice);
        facts.field = e.expression ? Field::Expression : Field::Word;
        facts.text = codec::toUnicode(encoding, e.name);
        facts.expected = plan.entries[std::size_t(first)].line;
        refuse(std::move(facts));
    }

    lines.ensureIndexed();
    for (const PlannedEntry &e : plan.entries) {
        switch (standingOf(lines, e)) {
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
    return plan;
}

namespace
{

// A line an entry may write: the entry's, and which of its names (0 the
// word line or the expression's line, 1 to 3 a word's lists).
struct NameRef {
    std::uint32_t entry;
    std::uint32_t part;
};

QByteArrayView suffixOf(const PlannedEntry &e, std::uint32_t part)
{
    if (e.expression)
        return dict::kVir;
    return part == 0 ? QByteArrayView() : kSuffixes[part - 1];
}

void namesOf(const PlannedEntry &e, std::uint32_t entry, std::vector<NameRef> &out)
{
    out.push_back({entry, 0});
    if (e.expression)
        return;
    for (std::uint32_t k = 0; k < 3; ++k) {
        if (e.lists[k])
            out.push_back({entry, k + 1});
    }
}

// The lines of an entry that the dictionary holds nothing of, as writing it
// would append them.
void linesOf(const PlannedEntry &e, std::vector<QByteArray> &out)
{
    const auto add = [&](QByteArrayView name, const QByteArray &value) {
        if (!value.isEmpty())
            out.push_back(dict::concat(dict::concat(name, "="), value));
    };
    if (e.expression) {
        add(dict::concat(e.name, dict::kVir), dict::encodeList(*e.lists[0]));
        return;
    }
    add(e.name, dict::kWordValue.toByteArray());
    for (std::size_t k = 0; k < 3; ++k) {
        if (e.lists[k])
            add(dict::concat(e.name, kSuffixes[k]), dict::encodeList(*e.lists[k]));
    }
}

// Writes the entries of \a plan into \a lines. Most entries of a big import
// are new and touch no line the dictionary or another entry has: their lines
// are appended at once, the rest written one by one, in order. When two
// entries would write lines of one name («abc» and the word «abcDesc»),
// every entry is written one by one, so that the second meets the first.
qsizetype writePlan(LineList &lines, const ImportPlan &plan, OnConflict choice)
{
    lines.ensureIndexed();
    const TextEncoding encoding = lines.encoding();
    const std::vector<PlannedEntry> &all = plan.entries;
    std::vector<NameRef> names;
    names.reserve(all.size() * 4);
    std::vector<std::size_t> firstName(all.size() + 1);
    for (std::size_t i = 0; i < all.size(); ++i) {
        firstName[i] = names.size();
        namesOf(all[i], std::uint32_t(i), names);
    }
    firstName.back() = names.size();
    // A name made in a buffer that is used again, not allocated each time.
    std::string buffer;
    const auto nameOf = [&](const NameRef &ref, std::string &into) {
        const PlannedEntry &e = all[ref.entry];
        const QByteArrayView suffix = suffixOf(e, ref.part);
        into.assign(e.name.constData(), std::size_t(e.name.size()));
        into.append(suffix.data(), std::size_t(suffix.size()));
        return QByteArrayView(into.data(), qsizetype(into.size()));
    };

    std::string other;
    const bool independent =
        firstRepeat(
            names.size(),
            [&](std::size_t i) {
                const PlannedEntry &e = all[names[i].entry];
                return foldedHashOf(encoding, e.name, suffixOf(e, names[i].part));
            },
            [&](std::size_t i, std::size_t j) {
                return codec::equalsFolded(encoding, nameOf(names[i], buffer),
                                           nameOf(names[j], other));
            })
            .second < 0;

    qsizetype written = 0;
    const auto one = [&](const PlannedEntry &e) {
        try {
            if (writeEntry(lines, e, choice))
                ++written;
        } catch (const StoreError &error) {
            const failure::NameTaken *taken = error.factsAs<failure::NameTaken>();
            if (!taken)
                throw;
            throw StoreError(failure::ImportNameTaken{plan.path, e.line, *taken});
        }
    };
    if (!independent || importOneByOne) {
        for (const PlannedEntry &e : plan.entries)
            one(e);
        return written;
    }

    // Which entries the dictionary holds no line of: asked before any
    // change, as the entries touch no name of each other.
    std::vector<char> untouched(plan.entries.size(), 1);
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        for (std::size_t n = firstName[i]; n < firstName[i + 1] && untouched[i]; ++n)
            untouched[i] = lines.indexOfName(nameOf(names[n], buffer)) < 0;
    }
    // In the file's order: a run of untouched entries goes in at once, as
    // writing them one by one would append it.
    std::vector<QByteArray> appended;
    appended.reserve(names.size());
    names = {}; // a few dozen megabytes for a big import, not needed any more
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        if (untouched[i]) {
            linesOf(plan.entries[i], appended);
            ++written;
            continue;
        }
        lines.appendUnnamed(appended);
        appended.clear();
        one(plan.entries[i]);
    }
    lines.appendUnnamed(appended);
    return written;
}

} // namespace

bool importOneByOne = false;

qsizetype importInto(DictionaryFile &file, const ImportPlan &plan, OnConflict choice)
{
    qsizetype written = 0;
    file.changeOnDisk([&](LineList &lines) { written = writePlan(lines, plan, choice); },
                      QStringLiteral("импорт из «%1»").arg(QFileInfo(plan.path).fileName()));
    return written;
}

} // namespace exchange
