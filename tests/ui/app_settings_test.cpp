// Where the remembered dictionary is kept: a portable copy's "lexomir.ini"
// beside the program, or the user's store (the registry on Windows), and the
// path in it with the system's own separators.

#include "AppPaths.h"
#include "AppSettings.h"
#include "LexomirApplication.h"
#include "NameListModel.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

TEST(SettingsPath, KeepsTheSystemsSeparatorsAndReadsBackQtsForm)
{
    struct Case {
        const char *path;
        char16_t separator;
        const char *stored;
    };
    const Case cases[] = {
        {"C:/Users/Иван/AppData/Roaming/Veltrano/Lexomir/Dict/main.dic", u'\\',
         "C:\\Users\\Иван\\AppData\\Roaming\\Veltrano\\Lexomir\\Dict\\main.dic"},
        {"//server/share/мой словарь.dic", u'\\', "\\\\server\\share\\мой словарь.dic"},
        {"", u'\\', ""},
        // Where '/' is the separator a backslash is an ordinary character of a name.
        {"/home/ivan/Dict/main.dic", u'/', "/home/ivan/Dict/main.dic"},
        {"/home/ivan/a\\b.dic", u'/', "/home/ivan/a\\b.dic"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(appSettings::storedPath(path, QChar(c.separator)), QString::fromUtf8(c.stored));
        EXPECT_EQ(appSettings::loadedPath(QString::fromUtf8(c.stored), QChar(c.separator)), path);
    }
    // A value that an older copy stored with '/' still names its file.
    EXPECT_EQ(appSettings::loadedPath(QStringLiteral("C:/Dict/main.dic"), u'\\'),
              QStringLiteral("C:/Dict/main.dic"));
    EXPECT_EQ(appSettings::storedPath(QStringLiteral("C:/Dict/main.dic")),
              QDir::toNativeSeparators(QStringLiteral("C:/Dict/main.dic")));
}

TEST(PortableIni, IsAWritableFileBesideTheProgram)
{
    Sandbox box;
    const QString program = box.programDir();
    const QString ini = QDir(program).filePath(QStringLiteral("lexomir.ini"));
    EXPECT_EQ(appSettings::portableIniIn(program), QString()) << "no file";
    EXPECT_EQ(appSettings::portableIniIn(QString()), QString());

    ASSERT_TRUE(QDir(program).mkdir(QStringLiteral("lexomir.ini")));
    EXPECT_EQ(appSettings::portableIniIn(program), QString()) << "a folder of that name";
    ASSERT_TRUE(QDir(program).rmdir(QStringLiteral("lexomir.ini")));

    writeFile(ini, "");
    EXPECT_EQ(appSettings::portableIniIn(program), ini);

    // A copy on a read-only medium cannot keep its setting there; the user's
    // store does (an administrator, who may write anyway, is not asked).
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    if (QFile probe(ini); !probe.open(QIODevice::ReadWrite)) {
        EXPECT_EQ(appSettings::portableIniIn(program), QString()) << "a read-only file";
    }
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// An installed copy and a portable one unpacked beside it, each with its own
// dictionary: neither opens, nor changes, the other's.
TEST(PortableIni, PortableCopyKeepsItsDictionaryAndTheInstalledCopyKeepsTheUsersStore)
{
    Sandbox box;
    const QByteArray installedWords = cp(QStringLiteral("дом= \r\n"));
    const QByteArray portableWords = cp(QStringLiteral("кот= \r\nпёс= \r\n"));
    const QString installedDict = box.writeDict(QStringLiteral("main.dic"), installedWords);

    const QString portable = box.path(QStringLiteral("portable copy"));
    const QString portableDict = QDir(portable).filePath(QStringLiteral("Dict/main.dic"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(portableDict).path()));
    writeFile(portableDict, portableWords);
    const QString ini = QDir(portable).filePath(QStringLiteral("lexomir.ini"));
    writeFile(ini, "");

    // The installed copy has run and remembered its dictionary.
    {
        ProgramWindows w;
        EXPECT_EQ(w.main.DictFile, installedDict);
        w.main.show();
        EXPECT_TRUE(w.main.close());
    }
    ASSERT_EQ(box.lastDict(), QVariant(QDir::toNativeSeparators(installedDict)));

    appPaths::setProgramDir(portable);
    {
        ProgramWindows w;
        EXPECT_EQ(w.main.DictFile, portableDict);
        EXPECT_EQ(w.main.wordListModel()->rowCount(), 2);
        w.main.show();
        EXPECT_TRUE(w.main.close());
    }
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("LastDict")),
              QVariant(QDir::toNativeSeparators(portableDict)));
    EXPECT_EQ(box.lastDict(), QVariant(QDir::toNativeSeparators(installedDict)))
        << "the portable copy left the installed copy's setting alone";

    // Its setting names a dictionary of its own, and it keeps opening that.
    const QString other = box.writeFile(QStringLiteral("other.dic"), portableWords);
    QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("LastDict"), other);
    {
        ProgramWindows w;
        EXPECT_EQ(w.main.DictFile, other);
    }

    appPaths::setProgramDir(box.programDir());
    {
        ProgramWindows w;
        EXPECT_EQ(w.main.DictFile, installedDict);
        EXPECT_EQ(w.main.wordListModel()->rowCount(), 1);
    }
    EXPECT_EQ(readFile(installedDict), installedWords);
    EXPECT_EQ(readFile(portableDict), portableWords);
}

} // namespace
