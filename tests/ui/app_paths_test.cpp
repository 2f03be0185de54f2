// Where the dictionaries live: "Dict" beside the program when files can be made
// there, otherwise the user's own folder, seeded from the installed sample.

#include "AppPaths.h"
#include "MainU.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{

// One word with a meaning and one expression; of these the main window's word list shows just дом.
const QByteArray kSample = cp(QStringLiteral("дом= \r\nдомDesc=здание;\r\nсидетьVir=сесть;\r\n"));

// Each test gets a fresh Sandbox, so at its start neither Dict beside the program nor the user's
// folder exists, and appPaths has been pointed at both places anew.
class DictFolder : public ::testing::Test
{
  protected:
    QString portable() const { return box.dictDir(); }
    QString users() const { return box.path(QStringLiteral("userdata/Dict")); }
    QString usersMain() const { return QDir(users()).filePath(QStringLiteral("main.dic")); }

    /// Lays the sample where a system-wide install puts it, read-only as there.
    void installSample()
    {
        const QString sample = appPaths::installedSample();
        // Nothing is written unless the sample's path lies inside the sandbox, so a real
        // installation is never touched.
        ASSERT_TRUE(sample.startsWith(box.path(QString()))) << sample.toStdString();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(sample).path()));
        writeFile(sample, kSample);
        // A copy that took over these permissions would be read-only too, which the first-start
        // test rules out.
        QFile::setPermissions(sample, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
    }

    Sandbox box;
};

TEST_F(DictFolder, IsBesideTheProgramOnlyWhenItIsAFolderThere)
{
    struct Case {
        const char *name;
        // Takes the sandbox as a parameter because only a lambda that captures nothing converts to
        // a plain function pointer.
        void (*lay)(const Sandbox &);
        bool portable;
    };
    const Case cases[] = {
        {"a folder", [](const Sandbox &b) { QDir().mkpath(b.dictDir()); }, true},
        {"nothing", [](const Sandbox &) {}, false},
        {"a file", [](const Sandbox &b) { writeFile(b.dictDir(), "x= \r\n"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left: remove() deals with a file of that name,
        // removeRecursively() with a folder.
        QFile::remove(box.dictDir());
        QDir(box.dictDir()).removeRecursively();
        c.lay(box);
        appPaths::setProgramDir(box.programDir()); // forgets the previous choice
        EXPECT_EQ(appPaths::dictDir(), c.portable ? portable() : users());
        EXPECT_EQ(appPaths::defaultDictionary(),
                  QDir(appPaths::dictDir()).filePath(QStringLiteral("main.dic")));
    }
}

TEST_F(DictFolder, ReadOnlyBesideTheProgramCountsAsMissing)
{
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QDir().mkpath(portable());
    // Without write but still with execute permission, the folder can be listed and entered while
    // no file can be made in it.
    QFile::setPermissions(portable(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Asks the system by trying to create a file, since the mode does not stop root. When the
    // attempt succeeds it leaves probe behind, which is removed below.
    const bool bindsUs =
        !QFile(QDir(portable()).filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
    if (bindsUs) {
        EXPECT_EQ(appPaths::dictDir(), users());
    }
    QFile::remove(QDir(portable()).filePath(QStringLiteral("probe")));
    // Writable again so that the temporary folder can be deleted.
    QFile::setPermissions(portable(), writable);
    // Comes last because GTEST_SKIP returns from the test, and the clean-up has to run either way.
    if (!bindsUs)
        GTEST_SKIP() << "a folder's mode does not bind root; the install test covers this as "
                        "an ordinary user";
}

TEST_F(DictFolder, ReadOnlyBesideTheProgramIsCopiedIntoTheUsersFolderAndToldOnce)
{
    // A portable copy on a locked stick: its dictionaries are the user's to
    // start from, in a folder the user can write.
    QDir().mkpath(portable());
    // Three cases in one folder: main.dic is new to the user, more.dic exists on both sides with
    // different contents, and notes.txt is no dictionary.
    writeFile(QDir(portable()).filePath(QStringLiteral("main.dic")), cp("один= \r\n"));
    writeFile(QDir(portable()).filePath(QStringLiteral("more.dic")), cp("два= \r\n"));
    writeFile(QDir(portable()).filePath(QStringLiteral("notes.txt")), "x");
    QDir().mkpath(users());
    const QByteArray own = cp("моё= \r\n");
    writeFile(QDir(users()).filePath(QStringLiteral("more.dic")), own);
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(portable(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool bindsUs =
        !QFile(QDir(portable()).filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
    if (bindsUs) {
        appPaths::setProgramDir(box.programDir()); // chooses afresh
        ASSERT_EQ(appPaths::dictDir(), users());
        EXPECT_EQ(appPaths::prepareDictDir(), QString());
        const QString notice = appPaths::seedNotice();
        EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(portable()))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(users()))) << notice.toStdString();
        EXPECT_EQ(readFile(usersMain()), cp("один= \r\n"));
        EXPECT_EQ(readFile(QDir(users()).filePath(QStringLiteral("more.dic"))), own);
        // The exact listing shows that notes.txt was not copied and that no temporary file, hidden
        // or not, was left.
        EXPECT_EQ(QDir(users()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("main.dic"), QStringLiteral("more.dic")}));
        {
            // With no answers queued, the script closes any prompt, and the block ends the windows
            // before the second start is played.
            ModalScript script;
            ProgramWindows w;
            EXPECT_EQ(w.main.DictFile, usersMain());
            EXPECT_EQ(wordListTexts(w.main), QStringList{QStringLiteral("один")});
        }
        // Told once: the next start has nothing to copy and nothing to say.
        appPaths::setUserDataDir(box.path(QStringLiteral("userdata")));
        EXPECT_EQ(appPaths::prepareDictDir(), QString());
        EXPECT_EQ(appPaths::seedNotice(), QString());
    }
    QFile::remove(QDir(portable()).filePath(QStringLiteral("probe")));
    QFile::setPermissions(portable(), writable);
    if (!bindsUs)
        GTEST_SKIP() << "a folder's mode does not bind root; the package test covers this as "
                        "an ordinary user";
}

TEST_F(DictFolder, FirstStartCopiesTheSampleIntoTheUsersFolder)
{
    installSample();
    EXPECT_EQ(appPaths::prepareDictDir(), QString());
    EXPECT_EQ(readFile(usersMain()), kSample);
    // The user's own file, writable whatever the installed sample's mode, and no
    // temporary copy left beside it.
    EXPECT_TRUE(QFile::permissions(usersMain()) & QFileDevice::WriteOwner);
    EXPECT_EQ(QDir(users()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("main.dic")});
}

TEST_F(DictFolder, TheSecondSampleComesWithTheFirstAndOnlyThen)
{
    installSample();
    // In UTF-8 because ß has no place in Windows-1251, where cp would throw.
    const QByteArray second = QStringLiteral("Straße= \r\nStraßeDesc=улица;\r\n").toUtf8();
    const QString installed =
        QFileInfo(appPaths::installedSample()).dir().filePath(QStringLiteral("languages.dic"));
    // installSample made its file read-only but not the folder, so a second sample can be laid
    // beside it.
    writeFile(installed, second);
    EXPECT_EQ(appPaths::prepareDictDir(), QString());
    const QString usersSecond = QDir(users()).filePath(QStringLiteral("languages.dic"));
    EXPECT_EQ(readFile(usersSecond), second);
    EXPECT_EQ(QDir(users()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("languages.dic"), QStringLiteral("main.dic")}));
    // Deleted by the user, it stays deleted: main.dic is there already.
    ASSERT_TRUE(QFile::remove(usersSecond));
    appPaths::setUserDataDir(box.path(QStringLiteral("userdata"))); // as a second start
    EXPECT_EQ(appPaths::prepareDictDir(), QString());
    EXPECT_FALSE(QFileInfo::exists(usersSecond));
}

TEST_F(DictFolder, TheUsersOwnDictionaryIsNeverReplaced)
{
    installSample();
    ASSERT_EQ(appPaths::prepareDictDir(), QString());
    const QByteArray own = cp(QStringLiteral("кот= \r\n"));
    // Overwrites the copied sample, so a second start that copied again would bring back kSample
    // and fail the comparison.
    writeFile(usersMain(), own);
    appPaths::setUserDataDir(box.path(QStringLiteral("userdata"))); // as a second start
    EXPECT_EQ(appPaths::prepareDictDir(), QString());
    EXPECT_EQ(readFile(usersMain()), own);
}

TEST_F(DictFolder, WithoutAnInstalledSampleTheUsersFolderStartsEmpty)
{
    EXPECT_EQ(appPaths::prepareDictDir(), QString());
    // Checked as well because isEmpty() also holds for a folder that does not exist.
    EXPECT_TRUE(QFileInfo(users()).isDir());
    EXPECT_TRUE(QDir(users()).isEmpty());
}

TEST_F(DictFolder, AUsersFolderThatCannotBeMadeIsNamedInTheMessage)
{
    installSample();
    // A file where a folder should be stops even root.
    writeFile(box.path(QStringLiteral("blocked")), "");
    // Since blocked is a file, neither data nor Dict can be made below it. The message is searched
    // for the whole path in native separators, with backslashes on Windows.
    appPaths::setUserDataDir(box.path(QStringLiteral("blocked/data")));
    const QString message = appPaths::prepareDictDir();
    EXPECT_TRUE(
        message.contains(QDir::toNativeSeparators(box.path(QStringLiteral("blocked/data/Dict")))))
        << message.toStdString();
}

TEST_F(DictFolder, BesideTheProgramNothingIsCopiedAnywhere)
{
    installSample();
    QDir().mkpath(portable());
    EXPECT_EQ(appPaths::prepareDictDir(), QString());
    // The sample is installed, yet the portable Dict has to stay empty and the user's folder must
    // not even be created.
    EXPECT_TRUE(QDir(portable()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(box.path(QStringLiteral("userdata"))));
}

TEST_F(DictFolder, TheMainWindowOpensCreatesAndBrowsesInTheUsersFolder)
{
    installSample();
    ASSERT_EQ(appPaths::prepareDictDir(), QString());
    ModalScript script;
    ProgramWindows w;
    EXPECT_EQ(w.main.DictFile, usersMain());
    EXPECT_EQ(w.main.panelText(0), QStringLiteral("Словарь: main.dic"));
    EXPECT_EQ(wordListTexts(w.main), QStringList{QStringLiteral("дом")});
    EXPECT_EQ(QDir(w.main.openDialog()->directory()).absolutePath(), QDir(users()).absolutePath());

    script.then(ModalScript::typeAndOk(QStringLiteral("слова")));
    w.main.N8Click();
    // The script was made before the windows, so a prompt raised at start-up would fail this too.
    EXPECT_EQ(script.unexpected(), 0);
    // The name was typed without an extension; .dic and the user's folder are added by the
    // program.
    EXPECT_EQ(w.main.DictFile, QDir(users()).filePath(QStringLiteral("слова.dic")));
    EXPECT_TRUE(QFileInfo::exists(w.main.DictFile));
    // Creating a dictionary must not make a Dict beside the program, which later starts would
    // prefer.
    EXPECT_FALSE(QFileInfo::exists(portable()));
}

} // namespace
