#include "Import.h"

#include "store/Codec.h"
#include "store/Cp1251.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "store/LineList.h"
#include "store/Messages.h"
#include "store/StoreError.h"
#include "store/Utf8.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <unordered_set>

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

// Names without regard to case, in the dictionary's encoding.
struct FoldedHash {
    TextEncoding encoding;
    std::size_t operator()(const PlannedEntry *e) const noexcept
    {
        std::size_t h = e->expression ? 0x9e3779b9u : 0;
        if (encoding == TextEncoding::Utf8)
            return h ^ std::size_t(utf8::foldedHash(e->name));
        for (const char c : e->name)
            h = h * 131 + cp1251::fold(static_cast<unsigned char>(c));
        return h;
    }
};
struct FoldedEqual {
    TextEncoding encoding;
    bool operator()(const PlannedEntry *a, const PlannedEntry *b) const noexcept
    {
        return a->expression == b->expression && codec::equalsFolded(encoding, a->name, b->name);
    }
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
    plan.entries.reserve(source.entries.size());
    for (const ImportEntry &entry : source.entries) {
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
        plan.entries.push_back(std::move(planned));
    }

    // One entry twice would be written twice, the second over the first.
    std::unordered_set<const PlannedEntry *, FoldedHash, FoldedEqual> seen(
        plan.entries.size(), FoldedHash{encoding}, FoldedEqual{encoding});
    for (const PlannedEntry &e : plan.entries) {
        const auto [at, fresh] = seen.insert(&e);
        if (fresh)
            continue;
        failure::ImportRefused facts = refusal(source.path, e.line, Reason::Twice);
        facts.field = e.expression ? Field::Expression : Field::Word;
        facts.text = codec::toUnicode(encoding, e.name);
        facts.expected = (*at)->line;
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

qsizetype importInto(DictionaryFile &file, const ImportPlan &plan, OnConflict choice)
{
    qsizetype written = 0;
    file.changeOnDisk(
        [&](LineList &lines) {
            written = 0;
            for (const PlannedEntry &e : plan.entries) {
                try {
                    if (writeEntry(lines, e, choice))
                        ++written;
                } catch (const StoreError &error) {
                    const failure::NameTaken *taken = error.factsAs<failure::NameTaken>();
                    if (!taken)
                        throw;
                    throw StoreError(failure::ImportNameTaken{plan.path, e.line, *taken});
                }
            }
        },
        messages::changeName(messages::Change::Import, QFileInfo(plan.path).fileName()));
    return written;
}

} // namespace exchange
