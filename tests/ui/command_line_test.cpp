// `lexomir [FILE]`: what the command line asks for, and a dictionary named on
// it opening at start-up as "Открыть словарь" would open it.

#include "CommandLine.h"
#include "MainU.h"
#include "NameListModel.h"
#include "TestSupport.h"
#include "ui_MainU.h"

#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace testsupport;
using Kind = commandline::Request::Kind;

namespace
{

// One row of the table below: the arguments given and the request expected from them. The strings
// must not be null, because the test dereferences file and builds QStrings from the others; ""
// stands for nothing expected.
struct LineCase {
    const char *name;
    QStringList arguments; // after the program's name
    Kind kind;
    const char *file; // for Run: the absolute path, from the current folder
    bool unknownOption;
    // An empty needle is contained in any text, so a row with "" checks nothing about the text.
    const char *needle; // in the text printed
};

// Empty on purpose: it only ties the parameter type to the suite, so that TEST_P can read a row
// through GetParam().
class CommandLineParse : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(CommandLineParse, TellsWhatToDo)
{
    const LineCase &c = GetParam();
    // The program's name goes first, as in argv, so the row's own arguments start at index 1.
    const commandline::Request request =
        commandline::parse(QStringList{QStringLiteral("/usr/bin/lexomir")} + c.arguments);
    EXPECT_EQ(request.kind, c.kind);
    // The current folder is known only at run time, so the expected path is worked out here. From
    // /w, the row "sub/../a.dic" must come back as /w/a.dic, folded although no folder sub exists.
    // An empty name is kept apart, since absoluteFilePath("") would give the folder itself.
    const QString expectedFile =
        *c.file ? QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromUtf8(c.file)))
                : QString();
    EXPECT_EQ(request.file, expectedFile);
    EXPECT_EQ(request.unknownOption, c.unknownOption);
    EXPECT_TRUE(request.text.contains(QString::fromUtf8(c.needle))) << request.text.toStdString();
    // Requests of the other kinds carry text meant for a terminal, which has to end its last line;
    // Run and Import are left out because they go on to do work.
    if (c.kind != Kind::Run && c.kind != Kind::Import) {
        EXPECT_TRUE(request.text.endsWith(u'\n'));
    }
}

// The lambda after the rows makes each name part of the test's name, so names must be unique and
// use only letters, digits and underscores. Some rows fix precedence: help beats both --version
// and unknown options, and then unknownOption stays false. After "--", even "--help" is a file. Of
// the two files of an import, the request's file is the second, so in.csv d.dic gives d.dic, and
// --on-conflict may follow them or take its value after "=".
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineParse,
    ::testing::Values(
        LineCase{"NothingStartsAsBefore", {}, Kind::Run, "", false, ""},
        LineCase{
            "AbsoluteFile", {QStringLiteral("/d/слова.dic")}, Kind::Run, "/d/слова.dic", false, ""},
        LineCase{"RelativeFileFromTheCurrentFolder",
                 {QStringLiteral("sub/../a.dic")},
                 Kind::Run,
                 "a.dic",
                 false,
                 ""},
        LineCase{"DoubleDashLetsADashedNameThrough",
                 {QStringLiteral("--"), QStringLiteral("--help")},
                 Kind::Run,
                 "--help",
                 false,
                 ""},
        LineCase{"LongHelp", {QStringLiteral("--help")}, Kind::Help, "", false, "--version"},
        LineCase{"ShortHelp", {QStringLiteral("-h")}, Kind::Help, "", false, "-h, --help"},
        LineCase{
            "HelpAmongUnknownOptions",
            {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--help")},
            Kind::Help,
            "",
            false,
            "Использование: lexomir"},
        LineCase{"HelpWinsOverVersion",
                 {QStringLiteral("--version"), QStringLiteral("--help")},
                 Kind::Help,
                 "",
                 false,
                 "ФАЙЛ"},
        LineCase{"LongVersion",
                 {QStringLiteral("--version")},
                 Kind::Version,
                 "",
                 false,
                 "Veltrano Lexomir, версия "},
        LineCase{"ShortVersionWithAFile",
                 {QStringLiteral("a.dic"), QStringLiteral("-v")},
                 Kind::Version,
                 "",
                 false,
                 "версия"},
        LineCase{"UnknownLongOption",
                 {QStringLiteral("--frobnicate")},
                 Kind::Error,
                 "",
                 true,
                 "lexomir: неизвестный параметр «--frobnicate»\nСправка: lexomir --help\n"},
        LineCase{"TwoFiles",
                 {QStringLiteral("a.dic"), QStringLiteral("b.dic")},
                 Kind::Error,
                 "",
                 false,
                 "только один словарь"},
        LineCase{"EmptyName", {QString()}, Kind::Error, "", false, "пустое имя файла"},
        LineCase{"ImportNamesTheDictionaryLast",
                 {QStringLiteral("--import"), QStringLiteral("csv"), QStringLiteral("in.csv"),
                  QStringLiteral("d.dic"), QStringLiteral("--on-conflict"), QStringLiteral("join")},
                 Kind::Import,
                 "d.dic",
                 false,
                 ""},
        LineCase{"ImportOfAnUnknownFormat",
                 {QStringLiteral("--import"), QStringLiteral("xls"), QStringLiteral("a"),
                  QStringLiteral("b")},
                 Kind::Error,
                 "",
                 false,
                 "неизвестный формат импорта «xls»: можно csv, tsv или dic"},
        LineCase{"ImportWithAnUnknownChoice",
                 {QStringLiteral("--import"), QStringLiteral("dic"), QStringLiteral("a"),
                  QStringLiteral("b"), QStringLiteral("--on-conflict=merge")},
                 Kind::Error,
                 "",
                 false,
                 "«merge»"},
        LineCase{"ImportNeedsTwoFiles",
                 {QStringLiteral("--import"), QStringLiteral("tsv"), QStringLiteral("a")},
                 Kind::Error,
                 "",
                 false,
                 "нужны два файла"},
        LineCase{"ChoiceWithoutImport",
                 {QStringLiteral("--on-conflict"), QStringLiteral("keep")},
                 Kind::Error,
                 "",
                 false,
                 "только при --import"}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return info.param.name; });

// The needles include the blanks around the option names, so they check the layout of the list as
// well as its wording.
TEST(CommandLineTexts, HelpIsRussianWithEnglishOptionNames)
{
    const QString help = commandline::parse({QStringLiteral("lexomir"), QStringLiteral("-h")}).text;
    for (const char *needle :
         {"Использование: lexomir [ПАРАМЕТРЫ] [ФАЙЛ]",
          "lexomir --import ФОРМАТ ИСТОЧНИК СЛОВАРЬ [--on-conflict keep|take|join]",
          "  --import ФОРМАТ ", "  --on-conflict ВЫБОР ", "Параметры:", "  -h, --help ",
          "  -v, --version ", "Показать эту справку", "Показать версию", "Аргументы:", "  ФАЙЛ "})
        EXPECT_TRUE(help.contains(QString::fromUtf8(needle))) << needle << "\n"
                                                              << help.toStdString();
    // QCommandLineParser uses these words in its own English help, so finding one would mean that
    // an untranslated piece had got through.
    for (const char *english : {"Usage", "Options", "Arguments", "Displays"})
        EXPECT_FALSE(help.contains(QLatin1String(english))) << english;

    // The pattern asks for at least two numeric parts: "1.0" matches, while a bare "1" does not.
    const QString version =
        commandline::parse({QStringLiteral("lexomir"), QStringLiteral("--version")}).text;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Veltrano Lexomir, версия \\d+(\\.\\d+)+\\n$"))
                    .match(version)
                    .hasMatch())
        << version.toStdString();
}

// `lexomir --import`, as a terminal runs it: exit 0 and the dictionary
// changed, or a Russian reason on standard error, exit 1 and the bytes kept.
TEST(CommandLineImport, ImportsOrRefusesWithoutAWindow)
{
    Sandbox box;
    // One word with a meaning, so that the row for «дом» in either source meets an existing entry
    // while «лес» would be new.
    const QByteArray before = cp(QStringLiteral("дом= \r\nдомDesc=здание;\r\n"));
    const QString dict = box.writeFile(QStringLiteral("d.dic"), before);
    const QString good = box.writeFile(QStringLiteral("good.csv"),
                                       QStringLiteral("дом,жилище\nлес,деревья\n").toUtf8());
    // The first row could be imported by itself and only the second holds a character the
    // dictionary cannot store. An import that wrote row by row would therefore leave a changed
    // file behind.
    const QString bad =
        box.writeFile(QStringLiteral("bad.csv"), QStringLiteral("дом,жилище\nлес😀,x\n").toUtf8());
    // Goes through parse and then runImport, so the choice is tested as typed on the command line;
    // the result is the exit code.
    const auto run = [&](const QString &source, const char *choice) {
        return commandline::runImport(commandline::parse(
            {QStringLiteral("lexomir"), QStringLiteral("--import"), QStringLiteral("csv"), source,
             dict, QStringLiteral("--on-conflict"), QString::fromLatin1(choice)}));
    };
    // The refused import runs first: the file must still hold its starting bytes, and the good
    // import below then begins from them.
    EXPECT_EQ(run(bad, "take"), 1);
    EXPECT_EQ(readFile(dict), before);
    EXPECT_EQ(run(good, "take"), 0);
    // With "take" the source wins: «здание» gives way to «жилище» where the entry stands, and the
    // new word «лес» is added after it with its own meaning line.
    EXPECT_EQ(readFile(dict),
              cp(QStringLiteral("дом= \r\nдомDesc=жилище;\r\nлес= \r\nлесDesc=деревья;\r\n")));
}

// A start-up with a dictionary named on the command line.
class StartFile : public ::testing::Test
{
  protected:
    // Each dictionary holds a different single word, «дом» in the default and «кот» in the
    // remembered one, so the word list alone tells which file a start-up opened.
    void SetUp() override
    {
        defaultDict = box.writeDict(QStringLiteral("main.dic"), cp(QStringLiteral("дом= \r\n")));
        remembered =
            box.writeFile(QStringLiteral("remembered.dic"), cp(QStringLiteral("кот= \r\n")));
        // Puts the setting in place as an earlier run would have left it; a test that needs
        // another start-up state changes it before making ProgramWindows.
        box.setLastDict(remembered);
    }

    Sandbox box;
    QString defaultDict;
    QString remembered;
};

// A remembered dictionary exists too, so this also shows that the file named on the command line
// goes before it.
TEST_F(StartFile, OpensAsOpenWouldAndIsRememberedAtClose)
{
    const QString named =
        box.writeFile(QStringLiteral("named.dic"),
                      cp(QStringLiteral("ёж= \r\nёжDesc=зверь;\r\nидтиVir=шагать;\r\n")));
    // Made before the windows, because start-up happens inside the ProgramWindows constructor and
    // a box shown there would otherwise go unrecorded.
    ModalScript script;
    {
        ProgramWindows w(named);
        EXPECT_EQ(script.boxes().size(), 0);
        EXPECT_EQ(w.main.DictFile, named);
        EXPECT_EQ(w.main.DictLines.text(),
                  cp(QStringLiteral("ёж= \r\nёжDesc=зверь;\r\nидтиVir=шагать;\r\n")));
        EXPECT_EQ(w.main.panelText(0), QStringLiteral("Словарь: named.dic"));
        // The three lines give one word and one expression: "ёж= " is listed as a word, "идтиVir"
        // as the expression «идти», and the Desc line belongs to «ёж» and adds to neither count.
        EXPECT_EQ(wordListTexts(w.main), QStringList{QStringLiteral("ёж")});
        EXPECT_EQ(virListTexts(w.main), QStringList{QStringLiteral("идти")});
        EXPECT_EQ(w.main.panelText(1), QStringLiteral("Слов: 1"));
        EXPECT_EQ(w.main.panelText(2), QStringLiteral("Выражений: 1"));
        EXPECT_EQ(w.main.ui->PageCnt->currentWidget(), w.main.ui->TabSheet1);
        w.main.show();
        EXPECT_TRUE(w.main.close());
    }
    // Checked after the block, when the first windows have closed and are gone, so the start that
    // follows has only the stored setting to go by.
    EXPECT_EQ(box.lastDict(), QVariant(QDir::toNativeSeparators(named)));
    // The next start without an argument opens it again.
    ProgramWindows again;
    EXPECT_EQ(again.main.DictFile, named);
}

TEST_F(StartFile, OneThatCannotBeOpenedIsReportedAndTheStartGoesOnWithoutIt)
{
    // path() only names the file; nothing is written there, so opening it must fail.
    const QString gone = box.path(QStringLiteral("gone.dic"));
    ModalScript script;
    // The answer is queued beforehand: the box is modal and appears while the constructor below is
    // still running.
    script.then(ModalScript::pressButton(QStringLiteral("OK")));
    {
        ProgramWindows w(gone);
        // An ASSERT, since constFirst() on an empty list is undefined.
        ASSERT_EQ(script.boxes().size(), 1);
        const SeenBox &seen = script.boxes().constFirst();
        EXPECT_EQ(seen.title, QStringLiteral("Veltrano Lexomir"));
        EXPECT_EQ(seen.icon, int(QMessageBox::Critical));
        EXPECT_EQ(seen.text, QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(gone) +
                                 QStringLiteral("."));

        // As without the argument: the remembered dictionary, current and shown.
        EXPECT_EQ(w.main.DictFile, remembered);
        EXPECT_EQ(w.main.panelText(0), QStringLiteral("Словарь: remembered.dic"));
        EXPECT_EQ(wordListTexts(w.main), QStringList{QStringLiteral("кот")});
        w.main.show();
        EXPECT_TRUE(w.main.close());
    }
    // The failed name must not reach the setting, or the next start would try it again.
    EXPECT_EQ(box.lastDict(), QVariant(QDir::toNativeSeparators(remembered)));
}

// With the remembered file gone as well, start-up has to go two steps down, to the default
// dictionary.
TEST_F(StartFile, OneThatCannotBeOpenedFallsBackToTheDefaultAsAStartWithoutItWould)
{
    QFile::remove(remembered);
    const QString gone = box.path(QStringLiteral("gone.dic"));
    // pressDefault() sets no number of boxes, so the comparison of texts() below is what limits
    // them to one: the missing remembered file is passed over without a message.
    ModalScript script(ModalScript::pressDefault());
    ProgramWindows w(gone);
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Cannot open file ") +
                                          QDir::toNativeSeparators(gone) + u'.'});
    EXPECT_EQ(w.main.DictFile, defaultDict);
    EXPECT_EQ(wordListTexts(w.main), QStringList{QStringLiteral("дом")});
}

TEST_F(StartFile, AFileWithNoDictionaryLineIsOpenedOnlyOnYes)
{
    // A word list headed by a count: four lines, none with "=", which is why the question must
    // speak of 4 lines.
    const QString words =
        box.writeFile(QStringLiteral("ru_RU.dic"), "146270\nабажур/I\nабаз/L\nабазинка\n");
    {
        ModalScript script;
        // The button is found by its full text, including the & that marks its shortcut key.
        script.then(ModalScript::pressButton(QStringLiteral("&No")));
        ProgramWindows w(words);
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_TRUE(script.boxes()[0].text.contains(QDir::toNativeSeparators(words)));
        EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral(" 4 строк ")));
        // As without the argument: the remembered dictionary, still remembered.
        EXPECT_EQ(w.main.DictFile, remembered);
        EXPECT_EQ(wordListTexts(w.main), QStringList{QStringLiteral("кот")});
        w.main.show();
        EXPECT_TRUE(w.main.close());
    }
    EXPECT_EQ(box.lastDict(), QVariant(QDir::toNativeSeparators(remembered)));
    {
        ModalScript script;
        script.then(ModalScript::pressButton(QStringLiteral("&Yes")));
        ProgramWindows w(words);
        // Nothing pending means the queued "Yes" was used, so the question was asked again: the
        // earlier "No" is not remembered.
        EXPECT_EQ(script.pending(), 0);
        EXPECT_EQ(w.main.DictFile, words);
        // Accepting the file opens it but does not turn its lines into entries.
        EXPECT_TRUE(wordListTexts(w.main).isEmpty());
    }
}

TEST_F(StartFile, ARememberedFileWithNoDictionaryLineDeclinedGivesTheDefault)
{
    // A single line without a line break, for which the message uses a separate wording instead of
    // a count.
    const QString text = box.writeFile(QStringLiteral("notes.txt"), "одна строка текста");
    // Replaces the setting made in SetUp. Since the declined file is itself the remembered one,
    // only the default is left to open.
    box.setLastDict(text);
    ModalScript script;
    script.then(ModalScript::pressButton(QStringLiteral("&No")));
    ProgramWindows w;
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("его единственная строка")));
    EXPECT_EQ(w.main.DictFile, defaultDict);
    EXPECT_EQ(wordListTexts(w.main), QStringList{QStringLiteral("дом")});
}

} // namespace
