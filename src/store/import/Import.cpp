#include "Import.h"

#include "store/Cp1251.h"
#include "store/Dictionary.h"
#include "store/DictionaryFile.h"
#include "store/LineList.h"
#include "store/StoreError.h"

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

QString where(const QString &path, qsizetype line)
{
    return QStringLiteral("Файл «%1», строка %2").arg(path).arg(line);
}

[[noreturn]] void refuse(StoreError::Kind kind, const QString &path, qsizetype line,
                         const QString &reason)
{
    throw StoreError(kind, QStringLiteral("%1: %2").arg(where(path, line), reason));
}

QString quoted(const QString &name)
{
    return QStringLiteral("«%1»").arg(name);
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
    const QString what = expression ? QStringLiteral("выражение") : QStringLiteral("слово");
    if (name.trimmed().isEmpty())
        refuse(StoreError::Kind::BrokenField, path, line,
               QStringLiteral("%1 без названия: пустое название в словаре не хранится").arg(what));
    if (name.contains(u'\n') || name.contains(u'\r'))
        refuse(StoreError::Kind::BrokenField, path, line,
               QStringLiteral("в названии %1 «%2» есть перевод строки: в файле словаря он "
                              "разорвал бы запись")
                   .arg(expression ? QStringLiteral("выражения") : QStringLiteral("слова"),
                        QString(name).replace(u'\n', u' ').replace(u'\r', u' ')));
    if (name.contains(u'='))
        refuse(StoreError::Kind::BrokenField, path, line,
               QStringLiteral("в названии %1 %2 есть знак «=»: в файле словаря этот знак "
                              "отделяет название от значения")
                   .arg(expression ? QStringLiteral("выражения") : QStringLiteral("слова"),
                        quoted(name)));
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
    if (!exportColumns && columns != 2)
        refuse(StoreError::Kind::BrokenField, source.path, first.line,
               QStringLiteral("столбцов %1, а нужно 2 (слово и значение) или 6 (вид, имя, "
                              "значение, синонимы, антонимы, пояснение)")
                   .arg(columns));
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
        if (row.cells.size() != columns)
            refuse(StoreError::Kind::BrokenField, source.path, row.line,
                   QStringLiteral("столбцов %1, а в первой строке %2")
                       .arg(row.cells.size())
                       .arg(columns));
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
            if (!row.cells[5].isEmpty())
                refuse(StoreError::Kind::BrokenField, source.path, row.line,
                       QStringLiteral("у слова %1 заполнен столбец «пояснение», а он только "
                                      "для выражений")
                           .arg(quoted(row.cells[1])));
        } else if (kind == kExpressionKind || kind == u"expression") {
            entry.expression = true;
            for (int k = 2; k < 5; ++k) {
                if (!row.cells[k].isEmpty())
                    refuse(StoreError::Kind::BrokenField, source.path, row.line,
                           QStringLiteral("у выражения %1 заполнен столбец «%2», а он только "
                                          "для слов")
                               .arg(quoted(row.cells[1]), k == 2 ? QStringLiteral("значение")
                                                          : k == 3 ? QStringLiteral("синонимы")
                                                                   : QStringLiteral("антонимы")));
            }
            entry.lists[0] = itemsOf(row.cells[5]);
        } else {
            refuse(StoreError::Kind::BrokenField, source.path, row.line,
                   QStringLiteral("вид записи «%1» не «%2» и не «%3»")
                       .arg(row.cells[0], kWordKind, kExpressionKind));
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
        refuse(StoreError::Kind::BrokenField, source.path, e.line,
               QStringLiteral("у выражения %1 нет пояснения, а выражение без пояснения в "
                              "словаре не хранится")
                   .arg(quoted(e.name)));
    });
}

QStringList textsOf(const dict::Items &items)
{
    QStringList texts;
    texts.reserve(items.size());
    for (const QByteArray &item : items)
        texts.append(cp1251::toUnicode(item));
    return texts;
}

void readDictionaryEntries(ImportSource &source, const ImportProgress &progress)
{
    LineList lines;
    lines.loadFromFile(source.path);
    source.encoding = QStringLiteral("Windows-1251");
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
        entry.name = cp1251::toUnicode(name);
        entry.line = qsizetype(i) + 1;
        entry.lists = {textsOf(word.meaning), textsOf(word.synonyms), textsOf(word.antonyms)};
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
        entry.name = cp1251::toUnicode(name.first(name.size() - dict::kVir.size()));
        entry.line = qsizetype(i) + 1;
        entry.lists[0] = textsOf(explanation);
        if (entry.name.trimmed().isEmpty())
            continue;
        source.entries.push_back(std::move(entry));
    }
}

// Text in the dictionary's bytes, composed first (a letter pasted from
// elsewhere may come as a base and a combining mark).
QByteArray encoded(const QString &text, const QString &field)
{
    // The code page holds no combining mark, so text that it holds as it
    // stands is composed already.
    QByteArray bytes;
    if (cp1251::fromUnicode(text, bytes))
        return bytes;
    return cp1251::fromUnicodeOrThrow(text.normalized(QString::NormalizationForm_C), field);
}

struct FoldedHash {
    std::size_t operator()(const PlannedEntry *e) const noexcept
    {
        std::size_t h = e->expression ? 0x9e3779b9u : 0;
        for (const char c : e->name)
            h = h * 131 + cp1251::fold(static_cast<unsigned char>(c));
        return h;
    }
};
struct FoldedEqual {
    bool operator()(const PlannedEntry *a, const PlannedEntry *b) const noexcept
    {
        return a->expression == b->expression && cp1251::equalsFolded(a->name, b->name);
    }
};

QString kindOf(const PlannedEntry &e)
{
    return e.expression ? QStringLiteral("выражение") : QStringLiteral("слово");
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
        throw StoreError(StoreError::Kind::CannotOpen,
                         QStringLiteral("Cannot open file %1").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StoreError(StoreError::Kind::CannotOpen,
                         QStringLiteral("Cannot open file %1").arg(path));
    const Table table =
        readTable(bytes, QStringLiteral("Файл «%1»").arg(path), format == ImportFormat::Tsv,
                  [&](int permille) { return !progress || progress(permille * 8 / 10); });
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
    static const QString kWordFields[] = {QStringLiteral("Значение"), QStringLiteral("Синонимы"),
                                          QStringLiteral("Антонимы")};
    ImportPlan plan;
    plan.path = source.path;
    plan.entries.reserve(source.entries.size());
    for (const ImportEntry &entry : source.entries) {
        PlannedEntry planned;
        planned.expression = entry.expression;
        planned.line = entry.line;
        try {
            planned.name = encoded(entry.name, entry.expression ? QStringLiteral("Выражение")
                                                                : QStringLiteral("Слово"));
            for (std::size_t k = 0; k < 3; ++k) {
                if (!entry.lists[k])
                    continue;
                const QString &field =
                    entry.expression ? QStringLiteral("Разъяснение") : kWordFields[k];
                dict::Items items;
                items.reserve(entry.lists[k]->size());
                for (const QString &item : *entry.lists[k])
                    items.append(encoded(item, field));
                planned.lists[k] = std::move(items);
            }
        } catch (const StoreError &e) {
            refuse(
                e.kind(), source.path, entry.line,
                QStringLiteral("%1 %2: %3")
                    .arg(entry.expression ? QStringLiteral("выражение") : QStringLiteral("слово"),
                         quoted(entry.name), e.message()));
        }
        plan.entries.push_back(std::move(planned));
    }

    // One entry twice would be written twice, the second over the first.
    std::unordered_set<const PlannedEntry *, FoldedHash, FoldedEqual> seen;
    seen.reserve(plan.entries.size());
    for (const PlannedEntry &e : plan.entries) {
        const auto [at, fresh] = seen.insert(&e);
        if (!fresh)
            refuse(StoreError::Kind::BrokenField, source.path, e.line,
                   QStringLiteral("%1 %2 уже есть в строке %3 этого файла")
                       .arg(kindOf(e), quoted(cp1251::toUnicode(e.name)))
                       .arg((*at)->line));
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
                    refuse(error.kind(), plan.path, e.line, error.message());
                }
            }
        },
        QStringLiteral("импорт из «%1»").arg(QFileInfo(plan.path).fileName()));
    return written;
}

} // namespace exchange
