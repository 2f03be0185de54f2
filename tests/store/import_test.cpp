// Import from a table or another dictionary: the encoding and delimiter told
// from the bytes, the preview's counts, the three choices for an entry that
// differs, one step of undo, and every refusal naming the file and the line
// while the dictionary's bytes stay as they were.

#include "StoreTestSupport.h"
#include "store/DictionaryFile.h"
#include "store/Parallel.h"
#include "store/export/CsvExport.h"
#include "store/export/ExportOutput.h"
#include "store/import/Import.h"
#include "store/import/TableReader.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using storetest::cp;
using storetest::readFile;
using storetest::visible;
using storetest::writeFile;

namespace
{

QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

const QByteArray kBom = "\xEF\xBB\xBF";
// The export's header row.
const QByteArray kHeader = utf8("вид,имя,значение,синонимы,антонимы,пояснение\r\n");

struct TableCase {
    const char *name;
    QByteArray bytes;
    bool tabs;
    const char *encoding;
    QChar delimiter;
    std::vector<QStringList> rows;
};

class TableReading : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(TableReading, ToldEncodingDelimiterAndCells)
{
    const TableCase &c = GetParam();
    const exchange::Table table = exchange::readTable(c.bytes, QStringLiteral("t"), c.tabs);
    EXPECT_EQ(table.encoding, QString::fromUtf8(c.encoding));
    EXPECT_EQ(table.delimiter, c.delimiter);
    ASSERT_EQ(table.rows.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i)
        EXPECT_EQ(table.rows[i].cells, c.rows[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableReading,
    ::testing::Values(TableCase{"Utf8WithMarkQuotedLineBreaksAndQuotes",
                                kBom + utf8("дом,\"здание\nжилище\",\"он сказал \"\"да\"\"\"\r\n"),
                                false,
                                "UTF-8 с меткой порядка байтов",
                                u',',
                                {{QStringLiteral("дом"), QStringLiteral("здание\nжилище"),
                                  QStringLiteral("он сказал \"да\"")}}},
                      TableCase{"Utf8WithoutMarkSemicolonsAndLoneCr",
                                utf8("дом;здание\rкот;зверь"),
                                false,
                                "UTF-8",
                                u';',
                                {{QStringLiteral("дом"), QStringLiteral("здание")},
                                 {QStringLiteral("кот"), QStringLiteral("зверь")}}},
                      TableCase{"Windows1251TabsAndEmptyLines",
                                cp("дом\tздание\r\n\r\nёж\t\"колючий, серый\"\r\n"),
                                false,
                                "Windows-1251",
                                u'\t',
                                {{QStringLiteral("дом"), QStringLiteral("здание")},
                                 {QStringLiteral("ёж"), QStringLiteral("колючий, серый")}}},
                      TableCase{"TsvKeepsCommasInCells",
                                utf8("a,b\tc\n"),
                                true,
                                "UTF-8",
                                u'\t',
                                {{QStringLiteral("a,b"), QStringLiteral("c")}}},
                      TableCase{"Utf16LittleEndianWithMark",
                                QByteArray("\xFF\xFE"
                                           "a\0,\0b\0\r\0\n\0",
                                           12),
                                false,
                                "UTF-16LE",
                                u',',
                                {{QStringLiteral("a"), QStringLiteral("b")}}}),
    [](const ::testing::TestParamInfo<TableCase> &info) { return info.param.name; });

struct ImportFile : ::testing::Test {
    QTemporaryDir dir;
    QString dictPath = dir.filePath(QStringLiteral("d.dic"));
    QString sourcePath = dir.filePath(QStringLiteral("in.csv"));
    DictionaryFile file;

    void open(const QByteArray &bytes)
    {
        writeFile(dictPath, bytes);
        file.open(dictPath);
    }
    exchange::ImportPlan plan(const QByteArray &source,
                              exchange::ImportFormat format = exchange::ImportFormat::Csv)
    {
        writeFile(sourcePath, source);
        return exchange::planImport(file.lines(), exchange::readImportSource(format, sourcePath));
    }
};

// «дом» differs in its meaning, «кот» is the same, «лес» and «в путь» are new.
const QByteArray kMine = cp("дом= \r\nдомDesc=здание;\r\nдомSin=изба;\r\nкот= \r\nкотDesc=зверь;"
                            "\r\nв мореVir=далеко;\r\n");
const QByteArray kTheirs = kBom + kHeader +
                           utf8("слово,\"дом\",\"жилище\nздание\",\"изба\nхата\",,\r\n"
                                "слово,\"кот\",\"зверь\",,,\r\n"
                                "слово,\"лес\",\"деревья\",,\"поле\",\r\n"
                                "выражение,\"в путь\",,,,\"пожелание\nдороги\"\r\n"
                                "выражение,\"в море\",,,,\"далеко\nглубоко\"\r\n");

TEST_F(ImportFile, PreviewCountsNewDifferingAndSame)
{
    open(kMine);
    const exchange::ImportPlan p = plan(kTheirs);
    EXPECT_EQ(p.fresh, 2);
    EXPECT_EQ(p.differing, 2);
    EXPECT_EQ(p.same, 1);
    // The preview writes nothing.
    EXPECT_EQ(readFile(dictPath), kMine);
}

// An entry is the same when the dictionary's list reads as the file's items,
// whatever bytes spell it (no last ";", a last lone character, an empty
// item), in either encoding.
TEST_F(ImportFile, PreviewReadsAListAsTheEntryShowsIt)
{
    const struct {
        const char *value; // the meaning line's value
        const char *cell;  // the file's meaning cell
        bool same;
    } cases[] = {
        {"здание;жилище;", "здание\nжилище", true},
        {"здание;жилище", "здание\nжилище", true},
        {"здание;ж", "здание", true},
        {"здание;;", "здание", true},
        {";здание;", "\nздание", true},
        {"здание;жилище;", "здание", false},
        {"здание;", "здание\nжилище", false},
        {"здание;жилище", "здание\nжилищ", false},
        {"здание; жилище;", "здание\nжилище", false},
    };
    for (const bool utf8Dictionary : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.value) + (utf8Dictionary ? " utf-8" : " cp1251"));
            const QString text =
                QStringLiteral("дом= \r\nдомDesc=%1\r\n").arg(QString::fromUtf8(c.value));
            open(utf8Dictionary ? text.toUtf8() : cp(text));
            const exchange::ImportPlan p =
                plan(kHeader + utf8("слово,дом,\"") + utf8(c.cell) + utf8("\",,,\r\n"));
            EXPECT_EQ(p.same, c.same ? 1 : 0);
            EXPECT_EQ(p.differing, c.same ? 0 : 1);
        }
    }
}

struct ChoiceCase {
    const char *name;
    exchange::OnConflict choice;
    QByteArray after;
};

class ImportChoice : public ImportFile, public ::testing::WithParamInterface<ChoiceCase>
{
};

const QByteArray kNewLines =
    cp("лес= \r\nлесDesc=деревья;\r\nлесAnt=поле;\r\nв путьVir=пожелание;дороги;\r\n");

TEST_P(ImportChoice, DecidesTheEntriesThatDifferAndAddsTheNewOnes)
{
    const ChoiceCase &c = GetParam();
    open(kMine);
    const exchange::ImportPlan p = plan(kTheirs);
    exchange::importInto(file, p, c.choice);
    EXPECT_EQ(readFile(dictPath), c.after) << visible(readFile(dictPath));
    // One step of undo takes the whole import back.
    ASSERT_EQ(file.journal().undoable(), 1u);
    EXPECT_EQ(file.journal().undoWhat(), QStringLiteral("импорт из «in.csv»"));
    file.undo();
    EXPECT_EQ(readFile(dictPath), kMine);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ImportChoice,
    ::testing::Values(
        ChoiceCase{"KeepMine", exchange::OnConflict::Keep, kMine + kNewLines},
        ChoiceCase{"TakeTheirs", exchange::OnConflict::Take,
                   cp("дом= \r\nдомDesc=жилище;здание;\r\nдомSin=изба;хата;\r\nкот= \r\nкотDesc="
                      "зверь;\r\nв мореVir=далеко;глубоко;\r\n") +
                       kNewLines},
        ChoiceCase{"JoinWithoutRepeats", exchange::OnConflict::Join,
                   cp("дом= \r\nдомDesc=здание;жилище;\r\nдомSin=изба;хата;\r\nкот= \r\nкотDesc="
                      "зверь;\r\nв мореVir=далеко;глубоко;\r\n") +
                       kNewLines}),
    [](const ::testing::TestParamInfo<ChoiceCase> &info) { return info.param.name; });

TEST_F(ImportFile, TwoColumnFileWithHeaderLeavesTheListsItHasNot)
{
    open(cp("дом= \r\nдомDesc=здание;\r\nдомSin=изба;\r\n"));
    const exchange::ImportPlan p =
        plan(utf8("Слово;Значение\r\nдом;жилище\r\nёж;\"колючий; серый\"\r\n"));
    EXPECT_EQ(p.fresh, 1);
    EXPECT_EQ(p.differing, 1);
    exchange::importInto(file, p, exchange::OnConflict::Take);
    // «;» inside an item splits it, as it does when typed into the dialog.
    EXPECT_EQ(readFile(dictPath),
              cp("дом= \r\nдомDesc=жилище;\r\nдомSin=изба;\r\nёж= \r\nёжDesc=колючий; серый;\r\n"));
}

TEST_F(ImportFile, AnotherDictionaryBringsItsWordsAndExpressions)
{
    open(cp("кот= \r\nкотDesc=зверь;\r\n"));
    const QString other = dir.filePath(QStringLiteral("other.dic"));
    writeFile(other, cp("Ёж= \r\nЁжSin=дикобраз;\r\nкот= \r\nкотDesc=зверь;\r\nидтиVir=шагать;"
                        "\r\nxVir= \r\nxVirDesc=слово;\r\n"));
    const exchange::ImportSource source =
        exchange::readImportSource(exchange::ImportFormat::Dic, other);
    EXPECT_EQ(source.layout, QStringLiteral("словарь"));
    const exchange::ImportPlan p = exchange::planImport(file.lines(), source);
    EXPECT_EQ(p.fresh, 3);
    EXPECT_EQ(p.same, 1);
    exchange::importInto(file, p, exchange::OnConflict::Keep);
    EXPECT_EQ(readFile(dictPath), cp("кот= \r\nкотDesc=зверь;\r\nЁж= \r\nЁжSin=дикобраз;\r\nxVir= "
                                     "\r\nxVirDesc=слово;\r\nидтиVir=шагать;\r\n"));
}

TEST_F(ImportFile, ExportedTableIntoAnEmptyDictionaryGivesTheSameEntries)
{
    const QByteArray original = cp("дом= \r\nдомDesc=здание;;жилище;\r\nдомSin=изба;\r\nдомAnt="
                                   "улица;\r\nёж= \r\nxVir= \r\nв путьVir=пожелание;\r\n");
    open(original);
    // The rows the export writes for it: sorted words, then expressions; the
    // word «xVir» shows in the expression list too.
    const QByteArray exported = kBom + kHeader +
                                utf8("слово,\"xVir\",,,,\r\n"
                                     "слово,\"дом\",\"здание\n\nжилище\",\"изба\",\"улица\",\r\n"
                                     "слово,\"ёж\",,,,\r\n"
                                     "выражение,\"x\",,,,\r\n"
                                     "выражение,\"в путь\",,,,\"пожелание\"\r\n");
    writeFile(dictPath, QByteArray());
    file.open(dictPath);
    exchange::importInto(file, plan(exported), exchange::OnConflict::Keep);
    DictionaryFile back;
    back.open(dictPath);
    for (const char *word : {"дом", "ёж", "xVir"}) {
        const QByteArray w = cp(word);
        DictionaryFile first;
        writeFile(dir.filePath(QStringLiteral("o.dic")), original);
        first.open(dir.filePath(QStringLiteral("o.dic")));
        EXPECT_TRUE(dict::hasWord(back.lines(), w)) << word;
        const dict::WordEntry a = dict::findWord(first.lines(), w);
        const dict::WordEntry b = dict::findWord(back.lines(), w);
        EXPECT_EQ(a.meaning, b.meaning) << word;
        EXPECT_EQ(a.synonyms, b.synonyms) << word;
        EXPECT_EQ(a.antonyms, b.antonyms) << word;
    }
    EXPECT_EQ(dict::findExpression(back.lines(), cp("в путь")), dict::Items{cp("пожелание")});
    EXPECT_EQ(dict::entryLines(back.lines()).words.size(), 3u);
    EXPECT_EQ(dict::entryLines(back.lines()).expressions.size(), 2u);
}

TEST_F(ImportFile, AUtf8DictionaryTakesWhatWindows1251Refuses)
{
    const QByteArray source = utf8("лес,дерево 🌲\r\n");
    open(cp("дом= \r\n"));
    EXPECT_THROW(plan(source), StoreError);
    open(utf8("дом= \r\n"));
    exchange::importInto(file, plan(source), exchange::OnConflict::Keep);
    EXPECT_EQ(readFile(dictPath), utf8("дом= \r\nлес= \r\nлесDesc=дерево 🌲;\r\n"));
}

// The export's own CSV, read back: every entry with the same lists, in both
// encodings a dictionary may have.
TEST_F(ImportFile, CsvExportImportedIntoAnEmptyDictionaryIsTheSameDictionary)
{
    for (const bool utf8Dictionary : {false, true}) {
        SCOPED_TRACE(utf8Dictionary);
        const QString text = QStringLiteral(
            "дом= \r\nдомDesc=здание;;жилище \"родное\";\r\nдомSin=изба;хата, \"дача\";\r\n"
            "домAnt=улица;\r\nЁж= \r\nёжик= \r\nёжикSin=ёж;\r\nxVir= \r\nxVirAnt=y;\r\n"
            "в путьVir=пожелание;\r\nа, б; вVir=\"тире\";запятые, точки;\r\n");
        const QByteArray original = utf8Dictionary ? text.toUtf8() : cp(text);
        open(original);
        exchange::ExportSource exported(file.lines(), QStringLiteral("d"));
        exported.collect();
        const std::string csv = exchange::writeCsv(exported).files.at(0).joined();

        writeFile(dictPath, utf8Dictionary ? QByteArray("\xEF\xBB\xBF") : QByteArray());
        file.open(dictPath);
        const exchange::ImportPlan p = plan(QByteArray::fromStdString(csv));
        EXPECT_EQ(p.fresh, 6);
        exchange::importInto(file, p, exchange::OnConflict::Keep);

        LineList before;
        before.setText(original);
        const LineList &after = file.lines();
        const dict::EntryLines a = dict::entryLines(before);
        const dict::EntryLines b = dict::entryLines(after);
        ASSERT_EQ(a.words.size(), b.words.size());
        ASSERT_EQ(a.expressions.size(), b.expressions.size());
        for (const std::uint32_t i : a.words) {
            const QByteArrayView w = before.nameAt(i);
            EXPECT_TRUE(dict::hasWord(after, w)) << visible(w);
            const dict::WordEntry x = dict::findWord(before, w);
            const dict::WordEntry y = dict::findWord(after, w);
            EXPECT_EQ(x.meaning, y.meaning) << visible(w);
            EXPECT_EQ(x.synonyms, y.synonyms) << visible(w);
            EXPECT_EQ(x.antonyms, y.antonyms) << visible(w);
        }
        for (const std::uint32_t i : a.expressions) {
            const QByteArrayView n = before.nameAt(i);
            const QByteArrayView e = n.first(n.size() - 3);
            EXPECT_EQ(dict::findExpression(before, e), dict::findExpression(after, e))
                << visible(e);
        }
    }
}

// Every entry of a dictionary (its meaning, synonyms, antonyms, or its
// explanation) as another dictionary holds it.
void expectSameEntries(const LineList &before, const LineList &after)
{
    const dict::EntryLines a = dict::entryLines(before);
    const dict::EntryLines b = dict::entryLines(after);
    ASSERT_EQ(a.words.size(), b.words.size());
    ASSERT_EQ(a.expressions.size(), b.expressions.size());
    for (const std::uint32_t i : a.words) {
        const QByteArrayView w = before.nameAt(i);
        EXPECT_TRUE(dict::hasWord(after, w)) << visible(w);
        const dict::WordEntry x = dict::findWord(before, w);
        const dict::WordEntry y = dict::findWord(after, w);
        EXPECT_EQ(x.meaning, y.meaning) << visible(w);
        EXPECT_EQ(x.synonyms, y.synonyms) << visible(w);
        EXPECT_EQ(x.antonyms, y.antonyms) << visible(w);
    }
    for (const std::uint32_t i : a.expressions) {
        const QByteArrayView n = before.nameAt(i);
        const QByteArrayView e = n.first(n.size() - 3);
        EXPECT_EQ(dict::findExpression(before, e), dict::findExpression(after, e)) << visible(e);
    }
}

// The export's TSV (the name, then the entry as one line of HTML), written
// to its file and imported from it into an empty dictionary: every entry as
// it was, the HTML's own characters, the commas inside a synonym and the
// meaning's lines included, and the expressions as expressions.
TEST_F(ImportFile, TsvExportImportedIntoAnEmptyDictionaryIsTheSameDictionary)
{
    for (const bool utf8Dictionary : {false, true}) {
        SCOPED_TRACE(utf8Dictionary);
        const QString text = QStringLiteral(
            "дом= \r\nдомDesc=здание <в три этажа>;;жилище & \"родное\";\r\n"
            "домSin=изба;хата, \"дача\";&amp;;\r\nдомAnt=улица;\r\nЁж= \r\nёжик= \r\n"
            "ёжикSin=ёж;\r\nA&B= \r\nA&BAnt=<b>x</b>;\r\nxVir= \r\nxVirAnt=y;\r\n"
            "в путьVir=пожелание;<br>;\r\nа, б; вVir=\"тире\";запятые, точки;\r\n"
            "словоDesc=просто;\r\nслово= \r\n");
        const QByteArray original = utf8Dictionary ? text.toUtf8() : cp(text);
        open(original);
        exchange::ExportSource exported(file.lines(), QStringLiteral("d"));
        exported.collect();
        const QString tsvPath = dir.filePath(QStringLiteral("d.tsv"));
        exchange::writeOutput(exchange::writeTsv(exported), tsvPath, false);

        writeFile(dictPath, utf8Dictionary ? QByteArray("\xEF\xBB\xBF") : QByteArray());
        file.open(dictPath);
        const exchange::ImportSource source =
            exchange::readImportSource(exchange::ImportFormat::Tsv, tsvPath);
        EXPECT_EQ(source.layout, QStringLiteral("имя и запись в HTML"));
        const exchange::ImportPlan p = exchange::planImport(file.lines(), source);
        EXPECT_EQ(p.fresh, 8);
        exchange::importInto(file, p, exchange::OnConflict::Keep);

        LineList before;
        before.setText(original);
        expectSameEntries(before, file.lines());
        // And read back against the dictionary it came from, all the same.
        open(original);
        const exchange::ImportPlan again = exchange::planImport(file.lines(), source);
        EXPECT_EQ(again.same, 8);
        EXPECT_EQ(again.fresh + again.differing, 0);
    }
}

// A TSV of the spreadsheets' kind (no mark, or a header) keeps its text as it
// stands: no HTML in it is read.
TEST_F(ImportFile, TsvWithoutTheExportsMarkKeepsItsTextAsItStands)
{
    open(cp("кот= \r\n"));
    const exchange::ImportPlan p =
        plan(utf8("лес\tдеревья<br>&amp;<b>Синонимы:</b> бор\r\n"), exchange::ImportFormat::Tsv);
    exchange::importInto(file, p, exchange::OnConflict::Keep);
    EXPECT_EQ(readFile(dictPath),
              cp("кот= \r\nлес= \r\nлесDesc=деревья<br>&amp;<b>Синонимы:</b> бор;\r\n"));
}

// A TSV of the export's form (marked, two columns) that another program
// wrote: a line break in a quoted cell parts two items as <br> does, and a
// list the row has no label for is left as it is, whatever the choice.
TEST_F(ImportFile, TsvOfTheExportsFormLeavesTheListsItDoesNotShow)
{
    open(cp("дом= \r\nдомDesc=здание;\r\nдомSin=изба;\r\n"));
    const exchange::ImportPlan p =
        plan(kBom + utf8("дом\t\"жилище\nкров\"\r\nлес\tдеревья<br><b>Антонимы:</b> поле\n\r\n"),
             exchange::ImportFormat::Tsv);
    exchange::importInto(file, p, exchange::OnConflict::Take);
    EXPECT_EQ(readFile(dictPath), cp("дом= \r\nдомDesc=жилище;кров;\r\nдомSin=изба;\r\nлес= "
                                     "\r\nлесDesc=деревья;\r\nлесAnt=поле;\r\n"));
}

// Two new entries that would write a line of one name (a word and another's
// list, a word and an expression's line), in any case and in either order,
// are written one by one, as the second must meet the first: the import is
// refused, naming the second, whichever way it was to be written.
TEST_F(ImportFile, NewEntriesOfOneLineMeetAsWhenWrittenOneByOne)
{
    const QByteArray mine = cp("кот= \r\n");
    const struct {
        const char *name;
        QByteArray table;
        const char *line; // the second entry's
    } cases[] = {
        {"WordThenItsMeaningAsAWord", utf8("лес,деревья\r\nЛЕСdesc,слово\r\n"), "строка 2"},
        {"WordAsAMeaningThenItsWord", utf8("лесDesc,слово\r\nЛес,деревья\r\n"), "строка 2"},
        {"ExpressionThenItsLineAsAWord",
         kHeader +
             utf8("выражение,\"в путь\",,,,\"пожелание\"\r\nслово,\"в путьvir\",\"x\",,,\r\n"),
         "строка 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString messages[2];
        for (const bool oneByOne : {false, true}) {
            exchange::importOneByOne = oneByOne;
            open(mine);
            try {
                exchange::importInto(file, plan(c.table), exchange::OnConflict::Keep);
                ADD_FAILURE() << "no refusal";
            } catch (const StoreError &e) {
                messages[oneByOne] = e.message();
            }
            EXPECT_EQ(readFile(dictPath), mine);
        }
        exchange::importOneByOne = false;
        EXPECT_EQ(messages[0], messages[1]);
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.line))) << messages[0].toStdString();
    }
}

// The write asks how far it has got while it makes the lines and once more
// just before the save: a «stop» at any of those asks leaves the file's
// bytes, the journal and the loaded lines as they were; past the last ask
// nothing stops it, and the file is whole.
TEST_F(ImportFile, WriteStoppedBeforeTheSaveLeavesTheFileAsItWas)
{
    QByteArray table;
    for (int i = 0; i < 5000; ++i)
        table += QStringLiteral("слово%1,значение %1\r\n").arg(i).toUtf8();
    std::vector<int> asked;
    open(kMine);
    const exchange::ImportPlan p = plan(table);
    exchange::importInto(file, p, exchange::OnConflict::Keep, [&](int permille) {
        asked.push_back(permille);
        return true;
    });
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked.back(), 1000);
    EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
    const QByteArray written = *readFile(dictPath);
    EXPECT_TRUE(written.startsWith(kMine));
    EXPECT_TRUE(written.endsWith(cp("слово4999= \r\nслово4999Desc=значение 4999;\r\n")));

    for (std::size_t stop = 0; stop < asked.size(); ++stop) {
        SCOPED_TRACE(stop);
        open(kMine);
        std::size_t calls = 0;
        EXPECT_THROW(exchange::importInto(file, p, exchange::OnConflict::Keep,
                                          [&](int) { return calls++ != stop; }),
                     exchange::ImportCancelled);
        EXPECT_EQ(calls, stop + 1);
        EXPECT_EQ(readFile(dictPath), kMine);
        EXPECT_EQ(file.journal().undoable(), 0u);
        EXPECT_EQ(file.lines().text(), kMine);
    }
}

// The entries appended at once and the entries written one by one give the
// same file, whatever the dictionary holds of them.
TEST_F(ImportFile, AppendedAtOnceAsWrittenOneByOne)
{
    const QByteArray mine = cp("дом= \r\nдомDesc=здание;\r\nлесSin=бор;\r\nкот=зверь\r\nx=1\r\n"
                               "в путьVir=пожелание;\r\nКит= \r\nКитDesc=зверь;\r\nКитSin=рыба;\r\n"
                               "идтиVir=шагать;\r\nель= \r\nельSin=пихта;\r\n");
    QByteArray table = kBom + kHeader;
    table += utf8("слово,\"кит\",\"зверь\nморской\",,,\r\n"); // differs, in another case
    for (int i = 0; i < 20; ++i)
        table +=
            QStringLiteral("слово,\"слово%1\",\"значение %1\",\"синоним%1\",,\r\n").arg(i).toUtf8();
    table += utf8("слово,\"дом\",\"жилище\",,\"улица\",\r\n"  // differs, a list it lacks
                  "слово,\"лес\",\"деревья\",,,\r\n"          // a stale list of its own
                  "слово,\"Ёж\",,,\"заяц\",\r\n"              // new
                  "выражение,\"в путь\",,,,\"пожелание\"\r\n" // the same
                  "выражение,\"идти\",,,,\"бежать\"\r\n"      // differs
                  "слово,\"ель\",\"дерево\",,,\r\n"           // differs, its synonyms emptied
                  "выражение,\"в море\",,,,\"далеко\"\r\n"
                  "слово,\"Дом2\",\"x\",,,\r\n");
    for (const exchange::OnConflict choice :
         {exchange::OnConflict::Keep, exchange::OnConflict::Take, exchange::OnConflict::Join}) {
        // At once with what the preview found, at once looked up again, one
        // by one.
        std::optional<QByteArray> bytes[3];
        for (int way = 0; way < 3; ++way) {
            exchange::importOneByOne = way == 2;
            open(mine);
            exchange::ImportPlan p = plan(table);
            if (way == 0)
                p.linesVersion = file.linesVersion();
            exchange::importInto(file, p, choice);
            bytes[way] = readFile(dictPath);
            file.undo();
            EXPECT_EQ(readFile(dictPath), mine);
        }
        exchange::importOneByOne = false;
        EXPECT_EQ(bytes[0], bytes[2]) << int(choice) << visible(*bytes[0]) << "\n"
                                      << visible(*bytes[2]);
        EXPECT_EQ(bytes[1], bytes[2]) << int(choice);
    }
}

// A big file is put in the dictionary's bytes on two threads: the same plan
// as on one, and of two refusals the one of the earlier line.
TEST_F(ImportFile, OneThreadOrTwoGiveTheSamePlanAndTheFirstRefusal)
{
    open(cp("дом= \r\n"));
    QByteArray table;
    for (int i = 0; i < 40; ++i)
        table += QStringLiteral("слово%1,значение %1\r\n").arg(i).toUtf8();
    exchange::ImportPlan plans[2];
    for (const std::size_t threshold : {std::size_t(1), std::size_t(1) << 30}) {
        const parallel::ScopedThreshold forced(threshold);
        plans[threshold == 1] = plan(table);
        EXPECT_TRUE(storetest::tookForcedPath(forced, threshold));
    }
    ASSERT_EQ(plans[0].entries.size(), 40u);
    ASSERT_EQ(plans[1].entries.size(), 40u);
    for (std::size_t i = 0; i < plans[0].entries.size(); ++i) {
        const exchange::PlannedEntry &a = plans[0].entries[i];
        const exchange::PlannedEntry &b = plans[1].entries[i];
        EXPECT_EQ(plans[0].nameOf(a), plans[1].nameOf(b));
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(plans[0].listOf(a, k), plans[1].listOf(b, k)) << i << k;
        EXPECT_EQ(a.line, b.line);
    }
    QByteArray bad = table;
    bad.replace("значение 5\r\n", "значение 🌲\r\n");
    bad.replace("значение 35\r\n", "значение 🌳\r\n");
    const parallel::ScopedThreshold forced(1);
    try {
        plan(bad);
        ADD_FAILURE() << "no refusal";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("строка 6"))) << e.what();
    }
    EXPECT_TRUE(storetest::tookForcedPath(forced, 1));
}

struct RefusalCase {
    const char *name;
    QByteArray source;
    const char *line;   // «строка N»
    const char *reason; // a part of the message
};

class ImportRefusal : public ImportFile, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(ImportRefusal, NamesFileLineAndReasonAndWritesNothing)
{
    const RefusalCase &c = GetParam();
    const QByteArray before = cp("дом= \r\nдомDesc=здание;\r\nабвDesc= \r\n");
    open(before);
    writeFile(sourcePath, c.source);
    try {
        const exchange::ImportPlan p = exchange::planImport(
            file.lines(), exchange::readImportSource(exchange::ImportFormat::Csv, sourcePath));
        exchange::importInto(file, p, exchange::OnConflict::Take);
        ADD_FAILURE() << "no refusal";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(sourcePath))) << e.what();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.line))) << e.what();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.what();
    }
    EXPECT_EQ(readFile(dictPath), before);
    EXPECT_EQ(file.journal().undoable(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefusal,
    ::testing::Values(
        RefusalCase{"UnclosedQuote", utf8("кот,зверь\r\nлес,\"деревья\r\nполе\r\n"), "строка 2",
                    "не закрыта"},
        RefusalCase{"TextAfterClosingQuote", utf8("кот,\"зверь\"x\r\n"), "строка 1",
                    "после закрывающей кавычки"},
        RefusalCase{"WrongColumnCount", utf8("кот,зверь\r\nлес,деревья,поле\r\n"), "строка 2",
                    "столбцов 3"},
        RefusalCase{"NeitherTwoNorSixColumns", utf8("кот,зверь,x\r\n"), "строка 1",
                    "столбцов 3, а нужно 2"},
        RefusalCase{"NameWithEquals", utf8("кот,зверь\r\nа=б,в\r\n"), "строка 2", "знак «=»"},
        RefusalCase{"NameWithLineBreak", kHeader + utf8("слово,\"а\nб\",,,,\r\n"), "строка 2",
                    "перевод строки"},
        RefusalCase{"CharacterTheCodePageLacks", utf8("кот,зверь\r\nлес,дерево 🌲\r\n"), "строка 2",
                    "слово «лес»: В поле «Значение» есть символ «🌲»"},
        RefusalCase{"SameEntryTwice", utf8("кот,зверь\r\nКОТ,кошка\r\n"), "строка 2",
                    "уже есть в строке 1"},
        RefusalCase{"UnknownKind", kHeader + utf8("глагол,\"идти\",,,,\r\n"), "строка 2",
                    "«глагол»"},
        RefusalCase{"ExpressionWithoutExplanation", kHeader + utf8("выражение,\"в путь\",,,,\r\n"),
                    "строка 2", "нет пояснения"},
        RefusalCase{"NameTakenByAnotherKindOfLine", utf8("кот,зверь\r\nабв,буквы\r\n"), "строка 2",
                    "абвDesc"}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

} // namespace
