// `lexomir --export FORMAT DICTIONARY OUT`: what the command line asks for,
// and the program doing it without a window or a display, with a Russian
// message on standard error and a non-zero code when it cannot.

#include "CommandLine.h"
#include "ExportFormats.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Kind = commandline::Request::Kind;

namespace
{

// Checks the export command at two levels: the parser called in this process, and the built
// program run as a child. The parser tests go through parsed(), which puts a program path in front
// of the arguments, and look at the request's kind, paths or text. The program tests write into a
// temporary folder, run the child through runProgram(), and judge it by its exit code, its
// standard error and the files it leaves.
commandline::Request parsed(const QStringList &arguments)
{
    return commandline::parse(QStringList{QStringLiteral("/usr/bin/lexomir")} + arguments);
}

// Resolves a relative path against the current directory, as the parser is expected to: under
// "/work", "out/sd" gives "/work/out/sd".
QString absolute(const char *path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromUtf8(path)));
}

TEST(ExportCommandLine, NamesTheFormatTheDictionaryAndWhereTo)
{
    const commandline::Request r =
        parsed({QStringLiteral("--export"), QStringLiteral("stardict"),
                QStringLiteral("Dict/слова.dic"), QStringLiteral("out/sd")});
    EXPECT_EQ(r.kind, Kind::Export);
    EXPECT_EQ(r.format, QStringLiteral("stardict"));
    EXPECT_EQ(r.file, absolute("Dict/слова.dic"));
    EXPECT_EQ(r.target, absolute("out/sd"));
}

struct Refusal {
    const char *name;
    QStringList arguments;
    const char *needle;
};

class ExportCommandLineRefuses : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(ExportCommandLineRefuses, SaysWhyInRussian)
{
    const commandline::Request r = parsed(GetParam().arguments);
    EXPECT_EQ(r.kind, Kind::Error);
    EXPECT_TRUE(r.text.contains(QString::fromUtf8(GetParam().needle))) << r.text.toStdString();
}

// The needles are fragments, so the rest of a message may be reworded; the unknown-format row,
// however, fixes the list of formats and its order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportCommandLineRefuses,
    ::testing::Values(
        Refusal{"UnknownFormat",
                {QStringLiteral("--export"), QStringLiteral("docx"), QStringLiteral("a.dic"),
                 QStringLiteral("a.docx")},
                "неизвестный формат экспорта «docx»; известны: csv, tsv, stardict, mythes, dsl"},
        Refusal{"NoTarget",
                {QStringLiteral("--export"), QStringLiteral("csv"), QStringLiteral("a.dic")},
                "--export ФОРМАТ СЛОВАРЬ ВЫХОД"},
        Refusal{"NoFormat", {QStringLiteral("--export")}, "после --export нужны формат"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExportCommandLine, HelpListsEveryFormat)
{
    const commandline::Request r = parsed({QStringLiteral("--help")});
    ASSERT_EQ(r.kind, Kind::Help);
    EXPECT_TRUE(r.text.contains(QStringLiteral("lexomir --export ФОРМАТ СЛОВАРЬ ВЫХОД\n")))
        << r.text.toStdString();
    // The negative width pads on the right: "csv" is filled to six characters before the two
    // spaces, while "stardict" is longer than six and stays whole.
    for (const exportformats::Format &format : exportformats::all())
        EXPECT_TRUE(r.text.contains(QStringLiteral("\n  %1  ").arg(format.id, -6)))
            << format.id.toStdString() << "\n"
            << r.text.toStdString();
    // A fixed list, because the loop above would still pass if a format dropped out of
    // exportformats::all().
    for (const char *id : {"csv", "tsv", "stardict", "mythes", "dsl"})
        EXPECT_TRUE(exportformats::find(QString::fromLatin1(id))) << id;
}

struct Program {
    // Stays -1 unless the program ends normally in time, so a crash or a timeout is not mistaken
    // for the success code 0.
    int exitCode = -1;
    QByteArray err;
};

// The program itself, with no display of any kind in its environment.
Program runProgram(const QStringList &arguments)
{
    QProcess process;
    // Starts from the real environment and takes out only the display variables, so the child
    // keeps whatever else it needs to start, such as library paths.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LEXOMIR_PROGRAM), arguments);
    Program p;
    // waitForFinished is also false when the program could not be started; exitCode() means
    // something only after a normal exit.
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        p.exitCode = process.exitCode();
    p.err = process.readAllStandardError();
    return p;
}

TEST(ExportCommandLine, ExportsWithoutADisplayIntoFilesNamedAfterTheDictionary)
{
    QTemporaryDir dir;
    const QString dict = dir.filePath(QStringLiteral("слова.dic"));
    testkit::writeFile(dict, testkit::cp("дом= \r\nдомDesc=здание;\r\n"));
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    Program p = runProgram({QStringLiteral("--export"), QStringLiteral("csv"), dict, csv});
    EXPECT_EQ(p.exitCode, 0) << p.err.toStdString();
    // A byte order mark, the header, then one row of six columns: kind, name and meaning are
    // filled, and the three commas at the end leave synonyms, antonyms and explanation empty.
    EXPECT_EQ(testkit::readFile(csv),
              QByteArray("\xEF\xBB\xBF") +
                  QString::fromUtf8("вид,имя,значение,синонимы,антонимы,пояснение\r\n"
                                    "слово,\"дом\",\"здание\",,,\r\n")
                      .toUtf8());
    // A folder format: the folder is made, its files named after the dictionary.
    const QString folder = dir.filePath(QStringLiteral("new/sd"));
    // Neither "new" nor "sd" exists yet, so the export has to make both levels.
    p = runProgram({QStringLiteral("--export"), QStringLiteral("stardict"), dict, folder});
    EXPECT_EQ(p.exitCode, 0) << p.err.toStdString();
    for (const char *name : {"слова.ifo", "слова.idx", "слова.dict.dz"})
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QString::fromUtf8(name)))) << name;
}

TEST(ExportCommandLine, AMissingDictionaryFailsWithARussianMessage)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    const Program p = runProgram({QStringLiteral("--export"), QStringLiteral("csv"),
                                  dir.filePath(QStringLiteral("нет.dic")), out});
    EXPECT_NE(p.exitCode, 0);
#ifdef Q_OS_WIN
    // Into a pipe the program writes UTF-8, whatever the console's code page.
    const QString err = QString::fromUtf8(p.err);
#else
    const QString err = QString::fromLocal8Bit(p.err);
#endif
    // Only the beginning is compared; what follows it in the message is left open.
    EXPECT_TRUE(err.startsWith(QStringLiteral("lexomir: экспорт не удался: Cannot open file")))
        << err.toStdString();
    // A failed export must not leave an empty or partial file at the target.
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
