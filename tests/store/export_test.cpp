// The exports, each handed to the program that reads its format: sdcv and
// stardict-verify for StarDict, PyGlossary for StarDict and DSL, the MyThes
// library for the thesaurus, Python's csv module for the table. A reader that
// is not installed (tools/install-deps.sh installs them all) skips its test.

#include "StoreTestSupport.h"

#include "store/Messages.h"
#include "store/Parallel.h"
#include "store/SafeFile.h"
#include "store/export/CsvExport.h"
#include "store/export/Dictzip.h"
#include "store/export/DslExport.h"
#include "store/export/MythesExport.h"
#include "store/export/StarDictExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace storetest;
using namespace exchange;

namespace
{

// A dictionary whose names sort one way in the word list (by letters, «ё»
// after «е», case aside), another by bytes, and a third as StarDict compares
// (ASCII letters folded to small, then bytes): «_under» stands between «Zulu»
// and «apple» by bytes but before both for StarDict; «Ёлка» comes after «ель»
// by letters and before it by bytes. Spaces, Latin, a capital namesake, a word
// with no lists and text with every character a format gives a meaning to.
const char *const kTricky[] = {
    "дом= ",
    "домDesc=здание;жилище;",
    "домSin=жилище;хата;",
    "домAnt=улица;",
    "Дом= ",
    "Ёлка= ",
    "ЁлкаDesc=дерево;",
    "ЁлкаSin=ель;",
    "ель= ",
    "ельDesc=хвойное \"дерево\", не лиственное & <b>не</b> [синее] {a} ~b @c #d ^e \\f;",
    "ельAnt=берёза;",
    "Apple= ",
    "AppleDesc=яблоко;",
    "AppleSin=fruit;",
    "apple pie= ",
    "apple pieDesc=пирог;",
    "zebra= ",
    "zebraDesc=полосатая;",
    "Zulu= ",
    "ZuluDesc=народ;",
    "_under= ",
    "_underDesc=черта;",
    "хата= ",
    "хатаAnt=дворец;",
    "пустое= ",
    "New York= ",
    "New YorkDesc=город;;на востоке;",
    "как по маслуVir=легко;без помех;",
};

// The headwords as the word list shows them, then the expressions.
const char *const kHeadwords[] = {"_under", "Apple", "apple pie",   "New York", "zebra",
                                  "Zulu",   "Дом",   "дом",         "ель",      "Ёлка",
                                  "пустое", "хата",  "как по маслу"};

// Joins the lines with CR LF after passing each through cp(), which gives the Windows-1251 form.
// AUtf8DictionaryExportsTheSameBytesAsItsWindows1251Twin builds the same lines without cp() and
// compares the exports of the two, so a change to the line ends here has to be made there too.
QByteArray trickyBytes()
{
    QByteArray bytes;
    for (const char *line : kTricky)
        bytes += cp(line) + "\r\n";
    return bytes;
}

// Builds the source in the order the writers need: the list is parsed, then collect() gathers the
// entries, and only then is the source handed to a write function. The title becomes the stem of
// file names such as tricky.ifo and tricky.oxt, the StarDict bookname and the DSL #NAME, so the
// default is tied to the names that the tests look for.
ExportSource collected(const QByteArray &bytes, const QString &title = QStringLiteral("tricky"))
{
    ExportSource source(listOf(bytes), title);
    source.collect();
    return source;
}

// What a finished program left behind. The exit code starts at -1, so a program that did not
// start, ran out of time or crashed can't pass a check for 0.
struct Ran {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs \a program (found on PATH, or in \a folder) with HOME and the caches in
// \a home, so that no reader leaves files in the user's home.
Ran run(const QString &program, const QStringList &args, const QString &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    // The arguments and the output hold Cyrillic, so the child gets a UTF-8 locale whatever the
    // user's own locale is.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    Ran r;
    // Ten seconds to start and two minutes to finish. On either failure the untouched result goes
    // back, with exit code -1 and both outputs empty, so a test that prints err shows nothing for
    // a program that hung.
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000))
        return r;
    // After a crash exitCode() has no meaning, so -1 stands in for it.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

// Looks in extraPaths first and on PATH second. With no extra paths the first search is already
// the one on PATH. The result is empty when the program is in neither place, and NEED_READER turns
// that into a skip.
QString reader(const QString &name, const QStringList &extraPaths = {})
{
    return QStandardPaths::findExecutable(name, extraPaths).isEmpty()
               ? QStandardPaths::findExecutable(name)
               : QStandardPaths::findExecutable(name, extraPaths);
}

// The folder that reader() tries for stardict-verify before it falls back on PATH.
const QString kStardictTools = QStringLiteral("/usr/lib/stardict-tools");

// This has to be a macro: GTEST_SKIP() returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test would run on. The caller's semicolon ends
// the statement.
#define NEED_READER(path, name)                                                                    \
    if ((path).isEmpty())                                                                          \
    GTEST_SKIP() << name " is not installed (tools/install-deps.sh installs it)"

// Gives each test a temporary folder of its own, which is deleted with the fixture. Exports, files
// read back and the readers' home all lie in it, so tests can reuse names such as "sd" and "th"
// without meeting each other's files.
class Export : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString path(const QString &name) const { return dir.filePath(name); }
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test writes to paths
        // built from a folder that was not created.
        ASSERT_TRUE(dir.isValid());
        // run() only points HOME at this folder, so it has to exist before the first reader
        // starts.
        QDir().mkpath(home());
    }
    // Writes \a output into the folder \a name (or the file, for one file).
    QString written(const Output &output, const QString &name, bool toFolder)
    {
        writeOutput(output, path(name), toFolder);
        return path(name);
    }
    // The headwords PyGlossary reads from \a file: the rows of its tab file.
    std::vector<QString> pyglossaryHeadwords(const QString &file, const char *format)
    {
        const QString out = path(QStringLiteral("back.txt"));
        // The StarDict and the DSL check of one test share this file name. If the second
        // conversion failed with the first one's rows still there, they would be taken for its
        // result.
        QFile::remove(out);
        const Ran r =
            run(reader(QStringLiteral("pyglossary")),
                {file, out, QStringLiteral("--read-format=") + QLatin1String(format),
                 QStringLiteral("--write-format=Tabfile"), QStringLiteral("--no-progress-bar")},
                home());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        std::vector<QString> words;
        const auto text = readFile(out);
        EXPECT_TRUE(text.has_value());
        for (const QByteArray &line : text.value_or(QByteArray()).split('\n')) {
            // Rows that start with "##" carry the dictionary's own details, such as its title, and
            // would be counted as headwords.
            if (!line.isEmpty() && !line.startsWith("##"))
                words.push_back(QString::fromUtf8(line.left(line.indexOf('\t'))));
        }
        return words;
    }
};

// ---------------------------------------------------------------------------
// StarDict

TEST_F(Export, StarDictIndexIsInStarDictOrderAndSdcvFindsEveryHeadword)
{
    const QString sdcv = reader(QStringLiteral("sdcv"));
    const QString verify = reader(QStringLiteral("stardict-verify"), {kStardictTools});
    NEED_READER(sdcv, "sdcv");
    NEED_READER(verify, "stardict-verify");
    const ExportSource source = collected(trickyBytes());
    const QString folder = written(writeStarDict(source), QStringLiteral("sd"), true);

    const Ran check = run(verify, {QDir(folder).filePath(QStringLiteral("tricky.ifo"))}, home());
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    // Complaints are looked for in both streams as well as in the exit code, so a complaint fails
    // the test even if the program ends with 0.
    const QByteArray said = check.out + check.err;
    EXPECT_FALSE(said.contains("Wrong key order")) << said.toStdString();
    EXPECT_FALSE(said.contains("[error]")) << said.toStdString();

    // The order that the readers search in is neither the word list's nor
    // plain bytes; this dictionary tells all three apart.
    const auto idx = readFile(QDir(folder).filePath(QStringLiteral("tricky.idx")));
    ASSERT_TRUE(idx);
    std::vector<QByteArray> order;
    // An index record is the word in UTF-8, a NUL, then four bytes of offset and four of size.
    // Adding 9 to the position of the NUL steps over it and both numbers: "_under" starts at 0,
    // its NUL is at 6 and the next word starts at 15. The numbers may hold zero bytes themselves,
    // so splitting the data at NULs would not work.
    for (qsizetype at = 0; at < idx->size();) {
        const qsizetype nul = idx->indexOf('\0', at);
        order.push_back(idx->mid(at, nul - at));
        at = nul + 9;
    }
    // With ASCII letters folded, "New York" falls between "apple pie" and "zebra", and "_" (5F)
    // comes before "a" (61). Cyrillic letters are not folded and go by their UTF-8 bytes: Ё is D0
    // 81, Д is D0 94, д is D0 B4, е is D0 B5 and х is D1 85. So «Ёлка» leads the Cyrillic words,
    // and «Дом» and «дом» are ordered by bytes.
    const std::vector<QByteArray> expected = {"_under",
                                              "Apple",
                                              "apple pie",
                                              "New York",
                                              "zebra",
                                              "Zulu",
                                              QString::fromUtf8("Ёлка").toUtf8(),
                                              QString::fromUtf8("Дом").toUtf8(),
                                              QString::fromUtf8("дом").toUtf8(),
                                              QString::fromUtf8("ель").toUtf8(),
                                              QString::fromUtf8("как по маслу").toUtf8(),
                                              QString::fromUtf8("пустое").toUtf8(),
                                              QString::fromUtf8("хата").toUtf8()};
    EXPECT_EQ(order, expected);

    // The option -e asks for an exact match, so a word that the index search misses isn't made up
    // for by a similar one, and -n keeps sdcv from waiting for input.
    for (const char *word : kHeadwords) {
        const Ran found = run(sdcv,
                              {QStringLiteral("-n"), QStringLiteral("-e"),
                               QStringLiteral("--data-dir"), folder, QString::fromUtf8(word)},
                              home());
        EXPECT_EQ(found.exitCode, 0) << word;
        // The line break after the word matters: without it, the heading of a longer word with the
        // same beginning would pass as well.
        EXPECT_TRUE(found.out.contains(QByteArray("-->") + word + '\n'))
            << word << ": " << found.out.toStdString();
    }
    // The article: the meaning a line an item, the lists as links.
    const Ran dom = run(sdcv,
                        {QStringLiteral("-n"), QStringLiteral("-e"), QStringLiteral("--data-dir"),
                         folder, QStringLiteral("дом")},
                        home());
    EXPECT_TRUE(dom.out.contains(
        "здание<br>жилище<br><b>Синонимы:</b> <a href=\"bword://жилище\">жилище</a>, "
        "<a href=\"bword://хата\">хата</a><br><b>Антонимы:</b> "
        "<a href=\"bword://улица\">улица</a>"))
        << dom.out.toStdString();
    const Ran pine = run(sdcv,
                         {QStringLiteral("-n"), QStringLiteral("-e"), QStringLiteral("--data-dir"),
                          folder, QStringLiteral("ель")},
                         home());
    // The article is declared as HTML, so quotes, ampersands and angle brackets from the
    // dictionary must arrive as entities, or the "<b>" of the text would turn into markup. Square
    // brackets mean nothing in HTML and stay as they are.
    EXPECT_TRUE(pine.out.contains("хвойное &quot;дерево&quot;, не лиственное &amp; "
                                  "&lt;b&gt;не&lt;/b&gt; [синее]"))
        << pine.out.toStdString();
}

TEST_F(Export, StarDictIfoCountsWhatTheIndexHolds)
{
    const ExportSource source = collected(trickyBytes());
    const Output output = writeStarDict(source);
    // Fatal, because the lines below index into the list. The order is the .ifo, the .idx and the
    // .dict.dz, and other tests count on it too.
    ASSERT_EQ(output.files.size(), 3u);
    EXPECT_EQ(output.files[0].name, QStringLiteral("tricky.ifo"));
    const std::string ifo = output.files[0].joined();
    // A reverse search limited to position 0 can match only at the start, which makes rfind(x, 0)
    // == 0 a test for a prefix.
    EXPECT_EQ(ifo.rfind("StarDict's dict ifo file\nversion=2.4.2\n", 0), 0u) << ifo;
    // Twelve words and one expression. The line breaks on both sides pin the whole line, so a
    // count such as 130 would not match.
    EXPECT_NE(ifo.find("\nwordcount=13\n"), std::string::npos) << ifo;
    // The size is compared with the index made in the same export, so the two can't drift apart
    // when the record layout changes.
    EXPECT_NE(ifo.find("\nidxfilesize=" + std::to_string(output.files[1].size()) + "\n"),
              std::string::npos)
        << ifo;
    EXPECT_NE(ifo.find("\nbookname=tricky\n"), std::string::npos) << ifo;
    EXPECT_NE(ifo.find("\nsametypesequence=h\n"), std::string::npos) << ifo;
    EXPECT_TRUE(output.leftOut.empty());
}

TEST_F(Export, StarDictLeavesOutWhatItCannotHoldAndSaysSo)
{
    // The empty word and a name of 256 bytes in UTF-8 (128 Cyrillic letters).
    const QByteArray bytes = "= \r\n" + cp(QString(128, QChar(u'я'))) + "= \r\nok= \r\n";
    // The long name takes 128 bytes in the dictionary's own encoding and 256 in UTF-8, one over
    // the limit of 255. It is refused only if the length is measured after the conversion.
    const ExportSource source = collected(bytes);
    const Output output = writeStarDict(source);
    EXPECT_EQ(output.entries, 1);
    // A refused entry is reported with its reason, its name in the dictionary's own bytes and the
    // limit it broke. For the empty name there is no limit to give, so that field is 0.
    EXPECT_EQ(output.leftOut,
              (std::vector<LeftOut>{
                  {LeftOut::Why::EmptyName, {}, {}, 0},
                  {LeftOut::Why::NameTooLong, cp(QString(128, QChar(u'я'))), {}, 255}}));
    // The name is kept as raw bytes, so the caller has to pass the encoding that turns it back
    // into readable text.
    EXPECT_EQ(messages::leftOutText(output.leftOut[1], TextEncoding::Windows1251),
              QStringLiteral("Не вошло «%1»: имя длиннее 255 байт в UTF-8, больше, чем вмещает "
                             "этот формат")
                  .arg(QString(128, QChar(u'я'))));
    // Its offset 0, its size 3: the dash of an entry without lists.
    EXPECT_EQ(output.files[1].joined(), std::string("ok\0\0\0\0\0\0\0\0\3", 11));
}

TEST_F(Export, DictDzIsDictzipThatSdcvEntersAtAnyChunk)
{
    const QString sdcv = reader(QStringLiteral("sdcv"));
    NEED_READER(sdcv, "sdcv");
    // Articles of several chunks, so that a word near the end is read from a
    // chunk in the middle of the file.
    QByteArray bytes;
    // Each article takes roughly 140 bytes in UTF-8, so 3000 of them come to more than 400,000
    // bytes. The chunk size is stored in 16 bits and can't pass 65535, which leaves at least six
    // chunks, above the four that the test asks for.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += cp("слово") + n + "= \r\n" + cp("слово") + n + "Desc=" + cp("значение номер ") +
                 n + cp(" с длинным пояснением, чтобы статьи заняли несколько кусков;") + "\r\n";
    }
    const ExportSource source = collected(bytes, QStringLiteral("many"));
    const QString folder = written(writeStarDict(source), QStringLiteral("sd"), true);
    const auto dz = readFile(QDir(folder).filePath(QStringLiteral("many.dict.dz")));
    ASSERT_TRUE(dz);
    // gzip with an extra field "RA", version 1, the chunk size and count.
    ASSERT_GT(dz->size(), 22);
    // The gzip mark 1F 8B, method 8 for deflate, and the flag 4 that announces an extra field. The
    // fixed header is ten bytes long, so the length of the extra field is at 10 and its identifier
    // at 12.
    EXPECT_EQ(dz->left(4), QByteArray("\x1F\x8B\x08\x04", 4));
    EXPECT_EQ(dz->mid(12, 2), QByteArray("RA"));
    // Reads a little-endian number of two bytes. The casts are needed because char may be signed,
    // and a byte of 80 or above would then spread its sign over the upper bits.
    const auto u16 = [&](int at) {
        return unsigned(static_cast<unsigned char>(dz->at(at))) |
               unsigned(static_cast<unsigned char>(dz->at(at + 1))) << 8;
    };
    EXPECT_EQ(u16(16), 1u);
    EXPECT_EQ(u16(18), kDictzipChunk);
    const unsigned chunks = u16(20);
    EXPECT_GE(chunks, 4u);
    // The extra field holds five numbers or marks of two bytes each: identifier, length, version,
    // chunk size and chunk count. Then come two bytes for each chunk, its packed size. With seven
    // chunks that makes 10 + 14 = 24.
    EXPECT_EQ(u16(10), 10 + 2 * chunks);

    for (int i : {0, 1234, 2999}) {
        const QString word = QStringLiteral("слово%1").arg(i);
        const Ran found = run(sdcv,
                              {QStringLiteral("-n"), QStringLiteral("-e"),
                               QStringLiteral("--data-dir"), folder, word},
                              home());
        // The number is closed in by text on both sides, so the article of another entry whose
        // number merely contains these digits can't match.
        EXPECT_TRUE(
            found.out.contains(QStringLiteral("значение номер %1 с длинным").arg(i).toUtf8()))
            << found.out.toStdString();
    }
}

TEST_F(Export, PyGlossaryReadsStarDictAndDslBackWithEveryHeadword)
{
    NEED_READER(reader(QStringLiteral("pyglossary")), "PyGlossary");
    const ExportSource source = collected(trickyBytes());
    const QString sd = written(writeStarDict(source), QStringLiteral("sd"), true);
    const QString dsl = written(writeDsl(source), QStringLiteral("tricky.dsl"), false);
    const std::vector<QString> fromStarDict =
        pyglossaryHeadwords(QDir(sd).filePath(QStringLiteral("tricky.ifo")), "Stardict");
    // The count together with the search for each word below proves that the two sets are equal:
    // thirteen different headwords found among thirteen rows leave no room for a duplicate or a
    // stray.
    EXPECT_EQ(fromStarDict.size(), std::size(kHeadwords));
    for (const char *word : kHeadwords)
        EXPECT_NE(std::find(fromStarDict.begin(), fromStarDict.end(), QString::fromUtf8(word)),
                  fromStarDict.end())
            << word;
    // DSL headwords keep their escapes there ("\(" stays as written), so the
    // count is what both readers agree on.
    const std::vector<QString> fromDsl = pyglossaryHeadwords(dsl, "ABBYYLingvoDSL");
    EXPECT_EQ(fromDsl.size(), std::size(kHeadwords));
    // «пустое» is the headword most easily lost, as it has no lists. Were its article left without
    // a line, it would merge with the entry after it.
    EXPECT_NE(std::find(fromDsl.begin(), fromDsl.end(), QStringLiteral("пустое")), fromDsl.end());
}

// ---------------------------------------------------------------------------
// DSL

TEST_F(Export, DslIsUtf16WithMarkAndCrLfAndLinksAsRef)
{
    const ExportSource source = collected(trickyBytes());
    const std::string bytes = writeDsl(source).files[0].joined();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    // Checked before the bytes are viewed as 16-bit units, since an odd size would mean half a
    // unit at the end.
    ASSERT_EQ(bytes.size() % 2, 0u);
    // Starts after the two bytes of the mark and so has one unit fewer: ten bytes in all are five
    // units, of which four are text.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.data() + 2),
                                            qsizetype(bytes.size() / 2 - 1));
    // Checks the pair from both sides: each LF must have a CR before it and each CR an LF after
    // it. Either check alone would let the other lone character through.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == u'\r') << "a lone LF at " << i;
        }
        if (text[i] == u'\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == u'\n') << "a lone CR at " << i;
        }
    }
    EXPECT_TRUE(text.startsWith(QStringLiteral("#NAME\t\"tricky\"\r\n")));
    // The search starts with the line break before the headword, so it has to be the whole line
    // «дом». Article lines begin with a tab, which is how DSL tells them from headwords.
    EXPECT_TRUE(text.contains(
        QStringLiteral("\r\nдом\r\n\tздание\r\n\tжилище\r\n\t[b]Синонимы:[/b] [ref]жилище[/ref], "
                       "[ref]хата[/ref]\r\n\t[b]Антонимы:[/b] [ref]улица[/ref]\r\n")))
        << text.toStdString();
    // The article of a word without lists still has a line, or it would
    // stack onto the next headword's article; so has an empty item.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nпустое\r\n\t[m1][/m]\r\n")));
    // The meaning «город;;на востоке» has an empty item in the middle. It keeps its own line, so
    // the number of items survives.
    EXPECT_TRUE(
        text.contains(QStringLiteral("\r\nNew York\r\n\tгород\r\n\t[m1][/m]\r\n\tна востоке\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nкак по маслу\r\n\tлегко\r\n\tбез помех\r\n")));
}

struct EscapeCase {
    // Becomes the last part of the test's name, so it has to be unique among the cases and hold
    // nothing but ASCII letters, digits and underscores, as GoogleTest requires.
    const char *name;
    const char *line; // of the dictionary, UTF-8
    const char *dsl;  // what the DSL holds for it
};

// Stands apart from the Export fixture because these cases run in memory: no temporary folder and
// no outside program is needed.
class DslEscapes : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(DslEscapes, EscapeWhatDslGivesAMeaning)
{
    const ExportSource source = collected(cp(GetParam().line) + "\r\n");
    const std::string bytes = writeDsl(source).files[0].joined();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.data() + 2),
                                            qsizetype(bytes.size() / 2 - 1));
    // The expected texts start with a line break, so an escape at the start of a headword is
    // checked where it counts, at the start of its line.
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().dsl))) << text.toStdString();
}

// Each line is a whole dictionary with one expression, whose name is the part before "Vir". The
// first case puts the special characters in the article and the others put them in the headword.
// The angle brackets of the first case come out without a backslash, so the writer must not escape
// every punctuation mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, DslEscapes,
    ::testing::Values(EscapeCase{"TextSpecials", "xVir=a[b]c{d}~e@f#g^h\\i <<j>>;",
                                 "\r\nx\r\n\ta\\[b\\]c\\{d\\}\\~e\\@f\\#g\\^h\\\\i <<j>>\r\n"},
                      EscapeCase{"HeadwordParenthesesAreAnOptionalPart", "(скобки) и ~тильдаVir=a;",
                                 "\r\n\\(скобки\\) и \\~тильда\r\n\ta\r\n"},
                      EscapeCase{"HeadwordStartingWithHashIsNoDirective", "#словоVir=a;",
                                 "\r\n\\#слово\r\n"},
                      EscapeCase{"HeadwordStartingWithBlankIsNoArticleLine", " пробелVir=a;",
                                 "\r\n\\ пробел\r\n\ta\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// MyThes

TEST_F(Export, MythesLibraryFindsSynonymsAndAntonyms)
{
#ifndef MYTHES_PROBE
    // Decided when the tests are built, unlike the other readers, which are looked for when the
    // test runs. MYTHES_PROBE has to be a string literal with the path of the probe program.
    GTEST_SKIP() << "libmythes-dev is not installed (tools/install-deps.sh installs it)";
#else
    const ExportSource source = collected(trickyBytes());
    const QString folder = written(writeMythes(source), QStringLiteral("th"), true);
    const QString idx = QDir(folder).filePath(QStringLiteral("th_ru_RU_v2.idx"));
    const QString dat = QDir(folder).filePath(QStringLiteral("th_ru_RU_v2.dat"));
    // The probe takes the index, the data file and then the words to look up. «ёлка» and "apple"
    // are asked for in small letters though the dictionary writes them with a capital. «Дом» is
    // asked for with its capital and must not be found, and «пустое» has neither synonyms nor
    // antonyms, so it has no entry.
    const Ran r = run(QStringLiteral(MYTHES_PROBE),
                      {idx, dat, QStringLiteral("дом"), QStringLiteral("ёлка"),
                       QStringLiteral("ель"), QStringLiteral("хата"), QStringLiteral("apple"),
                       QStringLiteral("Дом"), QStringLiteral("пустое")},
                      home());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // LibreOffice looks a capital word up in small letters; the keys are so.
    EXPECT_EQ(QString::fromUtf8(r.out).toStdString(), QStringLiteral("encoding: UTF-8\n"
                                                                     "дом: 2\n"
                                                                     "\t- жилище|жилище|хата\n"
                                                                     "\t(антоним) улица|улица\n"
                                                                     "ёлка: 1\n"
                                                                     "\t- ель|ель\n"
                                                                     "ель: 1\n"
                                                                     "\t(антоним) берёза|берёза\n"
                                                                     "хата: 1\n"
                                                                     "\t(антоним) дворец|дворец\n"
                                                                     "apple: 1\n"
                                                                     "\t- fruit|fruit\n"
                                                                     "Дом: 0\n"
                                                                     "пустое: 0\n")
                                                          .toStdString());
#endif
}

TEST_F(Export, MythesFilesAreByteSortedLfWithoutMark)
{
    const ExportSource source = collected(trickyBytes());
    const Output output = writeMythes(source);
    ASSERT_EQ(output.files.size(), 3u);
    const std::string dat = output.files[0].joined();
    const std::string idx = output.files[1].joined();
    EXPECT_EQ(output.files[2].name, QStringLiteral("tricky.oxt"));
    EXPECT_EQ(dat.rfind("UTF-8\n", 0), 0u);
    // The second line is the number of entries. Five of the thirteen headwords have synonyms or
    // antonyms; those with only a meaning or an explanation do not count, and «Дом» shares the key
    // of «дом».
    EXPECT_EQ(idx.rfind("UTF-8\n5\n", 0), 0u) << idx;
    EXPECT_EQ(dat.find('\r'), std::string::npos);
    EXPECT_EQ(idx.find('\r'), std::string::npos);
    // Each index line: the key, sorted by bytes, and the byte offset of its
    // entry's first line in the data file.
    std::vector<std::string> keys;
    // Skips the encoding line and the count line. In "UTF-8\n5\n" the breaks are at 5 and 7, so
    // the first entry starts at 8.
    std::size_t at = idx.find('\n', idx.find('\n') + 1) + 1;
    while (at < idx.size()) {
        const std::size_t end = idx.find('\n', at);
        const std::string line = idx.substr(at, end - at);
        EXPECT_LE(line.size(), 198u);
        const std::size_t bar = line.find('|');
        const std::string key = line.substr(0, bar);
        const std::size_t offset = std::stoul(line.substr(bar + 1));
        // The bar is compared along with the key, so an offset that points at a longer word with
        // the same beginning fails. Offsets count from the start of the data file, encoding line
        // included, so the first entry is at 6.
        EXPECT_EQ(dat.compare(offset, key.size() + 1, key + "|"), 0) << key;
        keys.push_back(key);
        at = end + 1;
    }
    // std::string compares characters as unsigned bytes, which is the order wanted here. It puts
    // «ёлка» (D1 91) after «хата» (D1 85), where an order by letters would not.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys, (std::vector<std::string>{"apple", "дом", "ель", "хата", "ёлка"}));
}

TEST_F(Export, MythesLeavesOutABarItCannotHold)
{
    const ExportSource source = collected(cp("a= \r\naSin=b|c;d;\r\n"));
    const Output output = writeMythes(source);
    // Only the synonym with the bar is dropped. The entry stays with one meaning and the synonym
    // «d», and the loss is reported below.
    EXPECT_EQ(output.files[0].joined(), "UTF-8\na|1\n-|d\n");
    ASSERT_EQ(output.leftOut.size(), 1u);
    EXPECT_EQ(messages::leftOutText(output.leftOut[0], TextEncoding::Windows1251),
              QStringLiteral("Не вошёл синоним или антоним «b|c» слова «a»: знак «|» в нём "
                             "разделяет поля тезауруса"));
}

TEST_F(Export, OxtHoldsTheThesaurusAndItsManifest)
{
    const QString python = reader(QStringLiteral("python3"));
    NEED_READER(python, "python3");
    const ExportSource source = collected(trickyBytes());
    const QString folder = written(writeMythes(source), QStringLiteral("th"), true);
    // A damaged member or XML that does not parse ends the script with an error, so the exit code
    // covers both. The printed lines cover the rest: the full list of members, the two mentions of
    // the thesaurus files in dictionaries.xcu, and whether the packed data file equals the one
    // written beside the archive.
    const QString script = QStringLiteral(
        "import sys, zipfile, xml.dom.minidom\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "print(' '.join(sorted(z.namelist())))\n"
        "for n in ('META-INF/manifest.xml', 'description.xml', 'dictionaries.xcu'):\n"
        "    xml.dom.minidom.parseString(z.read(n))\n"
        "print(z.read('dictionaries.xcu').decode().count('%origin%/th_ru_RU_v2.'))\n"
        "d = open(sys.argv[2], 'rb').read()\n"
        "print(z.read('th_ru_RU_v2.dat') == d)\n");
    const Ran r =
        run(python,
            {QStringLiteral("-c"), script, QDir(folder).filePath(QStringLiteral("tricky.oxt")),
             QDir(folder).filePath(QStringLiteral("th_ru_RU_v2.dat"))},
            home());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), "META-INF/manifest.xml description.xml dictionaries.xcu "
                                   "th_ru_RU_v2.dat th_ru_RU_v2.idx\n2\nTrue\n");
}

// ---------------------------------------------------------------------------
// CSV and TSV

TEST_F(Export, PythonCsvReadsEveryCellBackExactly)
{
    const QString python = reader(QStringLiteral("python3"));
    NEED_READER(python, "python3");
    const ExportSource source = collected(trickyBytes());
    const QString file = written(writeCsv(source), QStringLiteral("t.csv"), false);
    const auto bytes = readFile(file);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("\xEF\xBB\xBF"));
    // The encoding utf-8-sig drops the mark, which would otherwise stick to the first column name.
    // With newline='' Python leaves line breaks inside cells alone, and strict=True turns bad
    // quoting into an error. json.dumps writes non-ASCII text as escapes, so the result doesn't
    // depend on the output encoding.
    const Ran r = run(python,
                      {QStringLiteral("-c"),
                       QStringLiteral("import csv, json, sys\n"
                                      "with open(sys.argv[1], encoding='utf-8-sig', newline='') "
                                      "as f:\n"
                                      "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                       file},
                      home());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(r.out).array();
    auto row = [](std::initializer_list<const char *> cells) {
        QJsonArray a;
        for (const char *c : cells)
            a.append(QString::fromUtf8(c));
        return a;
    };
    // A header and thirteen entries in the order of the word list. «Дом» has no lists of its own
    // in the input, yet shows those of «дом», since names that differ only in case share them. The
    // empty item of "New York" survives as an empty line in its cell.
    const QJsonArray expected = {
        row({"вид", "имя", "значение", "синонимы", "антонимы", "пояснение"}),
        row({"слово", "_under", "черта", "", "", ""}),
        row({"слово", "Apple", "яблоко", "fruit", "", ""}),
        row({"слово", "apple pie", "пирог", "", "", ""}),
        row({"слово", "New York", "город\n\nна востоке", "", "", ""}),
        row({"слово", "zebra", "полосатая", "", "", ""}),
        row({"слово", "Zulu", "народ", "", "", ""}),
        row({"слово", "Дом", "здание\nжилище", "жилище\nхата", "улица", ""}),
        row({"слово", "дом", "здание\nжилище", "жилище\nхата", "улица", ""}),
        row({"слово", "ель",
             "хвойное \"дерево\", не лиственное & <b>не</b> [синее] {a} ~b @c #d ^e \\f", "",
             "берёза", ""}),
        row({"слово", "Ёлка", "дерево", "ель", "", ""}),
        row({"слово", "пустое", "", "", "", ""}),
        row({"слово", "хата", "", "", "дворец", ""}),
        row({"выражение", "как по маслу", "", "", "", "легко\nбез помех"}),
    };
    EXPECT_EQ(rows, expected) << r.out.toStdString();
    // Rows end with CR LF; a cell's line breaks are LF inside its quotes.
    EXPECT_TRUE(bytes->contains(QString::fromUtf8(",\r\nслово,\"Ёлка\"").toUtf8()));
    EXPECT_TRUE(bytes->contains(QString::fromUtf8("\"здание\nжилище\"").toUtf8()));
}

TEST_F(Export, TsvIsARowAnEntryOfNameAndHtml)
{
    const ExportSource source = collected(trickyBytes());
    const std::string tsv = writeTsv(source).files[0].joined();
    // There is no header row: the first entry follows the mark directly.
    EXPECT_EQ(tsv.rfind("\xEF\xBB\xBF_under\tчерта\r\n", 0), 0u) << tsv;
    // The lists are plain words here, not links as in the StarDict article.
    EXPECT_NE(tsv.find("\r\nдом\tздание<br>жилище<br><b>Синонимы:</b> жилище, хата<br>"
                       "<b>Антонимы:</b> улица\r\n"),
              std::string::npos)
        << tsv;
    EXPECT_NE(tsv.find("\r\nель\tхвойное &quot;дерево&quot;, не лиственное &amp; "
                       "&lt;b&gt;не&lt;/b&gt;"),
              std::string::npos);
    // One tab and no quote a row: a flash-card program splits it in two.
    std::size_t rows = 0;
    // Starts after the three bytes of the mark. Each step goes on from the CR LF just found, so
    // the last row has to end with one too.
    for (std::size_t at = 3; at < tsv.size();) {
        const std::size_t end = tsv.find("\r\n", at);
        const std::string line = tsv.substr(at, end - at);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 1) << line;
        EXPECT_EQ(line.find('"'), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        at = end + 2;
        ++rows;
    }
    EXPECT_EQ(rows, std::size(kHeadwords));
}

// ---------------------------------------------------------------------------
// What every format shares

TEST_F(Export, ManyThreadsMakeTheSameBytesAsOne)
{
    // More entries than one block holds, each format in blocks side by side
    // and on this thread alone: the same bytes, the dates aside.
    QByteArray bytes;
    for (int i = 0; i < 30000; ++i) {
        // Mixes the order of the names without repeating any: 7919 and 30011 share no factor and i
        // stays below 30011, so all remainders differ. They begin 0, 7919, 15838, 23757, 1665. The
        // largest product is about 238 million and fits an int.
        const QByteArray n = QByteArray::number(i * 7919 % 30011);
        bytes +=
            cp("Слово") + n + "= \r\n" + cp("Слово") + n + "Sin=" + cp("синоним") + n + ";\r\n";
        if (i % 5 == 0)
            bytes += cp("оборот") + n + "Vir=" + cp("пояснение;") + "\r\n";
    }
    auto all = [&](std::size_t threshold) {
        // Lives until the lambda returns, so the threshold holds for collecting as well as for all
        // five writers.
        const parallel::ScopedThreshold forced(threshold);
        const ExportSource source = collected(bytes);
        std::vector<std::string> out;
        for (const Output &o : {writeCsv(source), writeTsv(source), writeDsl(source),
                                writeStarDict(source), writeMythes(source)}) {
            for (const OutputFile &f : o.files) {
                if (!f.name.endsWith(QStringLiteral(".ifo")) &&
                    !f.name.endsWith(QStringLiteral(".oxt")))
                    out.push_back(f.joined());
            }
        }
        // Guards the test itself: if the threshold had no effect, both runs would take the same
        // path and their equality would prove nothing.
        EXPECT_TRUE(storetest::tookForcedPath(forced, threshold));
        return out;
    };
    // The first threshold is far above the number of entries, so the work stays on this thread,
    // and the second is low enough to split it. The cast comes before the shift because shifting a
    // plain int by 40 is undefined.
    const std::vector<std::string> one = all(std::size_t(1) << 40);
    const std::vector<std::string> many = all(1);
    ASSERT_EQ(one.size(), many.size());
    // Compared as a truth value, because EXPECT_EQ would print both files in full on a difference.
    // The number k follows the order of the writers in the lambda, leaving out the two skipped
    // kinds.
    for (std::size_t k = 0; k < one.size(); ++k)
        EXPECT_TRUE(one[k] == many[k]) << "file " << k;
}

TEST_F(Export, AUtf8DictionaryExportsTheSameBytesAsItsWindows1251Twin)
{
    QByteArray utf8;
    for (const char *line : kTricky)
        utf8 += QByteArray(line) + "\r\n";
    auto all = [](const QByteArray &bytes) {
        const ExportSource source = collected(bytes);
        std::vector<std::string> out;
        for (const Output &o : {writeCsv(source), writeTsv(source), writeDsl(source),
                                writeStarDict(source), writeMythes(source)}) {
            for (const OutputFile &f : o.files) {
                if (!f.name.endsWith(QStringLiteral(".ifo")) &&
                    !f.name.endsWith(QStringLiteral(".oxt")))
                    out.push_back(f.joined());
            }
        }
        return out;
    };
    // Makes sure that the list was recognised as UTF-8. Without this the comparison below could
    // not tell which way of decoding it had tested.
    ASSERT_EQ(listOf(utf8).encoding(), TextEncoding::Utf8);
    EXPECT_EQ(all(utf8), all(trickyBytes()));
}

TEST_F(Export, CancelledExportThrowsBeforeAnythingIsMade)
{
    Progress progress;
    progress.cancel = true;
    // Built by hand, because collected() calls collect() without a progress and so can't be
    // cancelled.
    ExportSource source(listOf(trickyBytes()), QStringLiteral("tricky"));
    EXPECT_THROW(source.collect(&progress), Cancelled);
}

TEST_F(Export, AFailedWriteLeavesEveryOldFileWhole)
{
    const ExportSource source = collected(trickyBytes());
    const Output output = writeStarDict(source);
    const QString folder = path(QStringLiteral("sd"));
    QDir().mkpath(folder);
    for (const char *name : {"tricky.ifo", "tricky.idx", "tricky.dict.dz"})
        writeFile(QDir(folder).filePath(QLatin1String(name)), "old");
    {
        // The third file fails as the disk fills: none of the three is replaced.
        const FileReplace::InjectedFault full(FileReplace::Step::Write,
                                              qint64(output.files[2].size() / 2), ENOSPC);
        // The braces around this end the injected fault before the files are read back and
        // counted.
        EXPECT_THROW(writeOutput(output, folder, true), StoreError);
    }
    for (const char *name : {"tricky.ifo", "tricky.idx", "tricky.dict.dz"})
        EXPECT_EQ(readFile(QDir(folder).filePath(QLatin1String(name))), QByteArray("old")) << name;
    // Still three files, so the failed write left no further file listed beside the old ones.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST_F(Export, AFolderThatCannotBeMadeIsRefusedByName)
{
    // A plain file stands where the folder should go, so the folder can't be made.
    writeFile(path(QStringLiteral("taken")), "x");
    const ExportSource source = collected(trickyBytes());
    try {
        writeOutput(writeStarDict(source), path(QStringLiteral("taken")), true);
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        FAIL() << "no refusal";
    } catch (const StoreError &e) {
        // The message has to contain the path, so that the user learns which folder was refused.
        EXPECT_TRUE(e.message().contains(QStringLiteral("taken"))) << e.message().toStdString();
    }
}

} // namespace
