// The lock file beside a dictionary: one holder at a time, another program's
// write waited for, a lock left behind taken over, nothing at all when no
// dictionary is open.

#include "store/DictLock.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace
{

class DictLockTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("main.dic");
        lockPath = DictLock::lockPathFor(path);
    }

    /// Leaves a lock file as another program would, last written \a age ago.
    void leaveForeignLock(const QByteArray &contents, std::chrono::seconds age)
    {
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(contents), contents.size());
        ASSERT_TRUE(file.flush()); // a later flush would stamp the file anew
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-age.count()),
                                     QFileDevice::FileModificationTime));
    }

    /// Starts the helper program holding the lock for \a ms milliseconds
    /// (-1: until killed) and returns once it holds it.
    void startHolder(QProcess &holder, int ms)
    {
        holder.start(QStringLiteral(DICT_WRITER), {"hold", path, QString::number(ms)});
        ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().constData();
        ASSERT_EQ(holder.readAllStandardOutput(), QByteArray("locked\n"));
    }

    QTemporaryDir dir;
    QString path;
    QString lockPath;
};

TEST_F(DictLockTest, LockFileLivesBesideTheDictionaryWhileHeld)
{
    EXPECT_EQ(lockPath, dir.filePath("main.dic.lock"));
    {
        const DictLock lock(path);
        EXPECT_TRUE(QFileInfo::exists(lockPath));
    }
    EXPECT_FALSE(QFileInfo::exists(lockPath));
}

TEST_F(DictLockTest, SecondHolderIsRefusedWithTheDictionaryNamed)
{
    {
        const DictLock first(path);
        try {
            const DictLock second(path, 50ms);
            ADD_FAILURE() << "a second holder got the lock";
        } catch (const StoreError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
        }
        EXPECT_TRUE(QFileInfo::exists(lockPath))
            << "the refused holder removed the first one's lock";
    }
    EXPECT_NO_THROW(DictLock again(path, 50ms));
}

TEST_F(DictLockTest, ALinkAndTheFileItNamesShareOneLock)
{
    // One copy opened the dictionary through a link, another by its own
    // path: both write the same file, so the lock must keep them apart.
#ifdef Q_OS_WIN
    GTEST_SKIP() << "QFile::link makes shortcuts here, not symbolic links";
#endif
    QDir(dir.path()).mkdir("elsewhere");
    const QString link = dir.filePath("elsewhere/linked.dic");
    ASSERT_TRUE(QFile::link(path, link));
    const DictLock first(link);
    EXPECT_EQ(DictLock::lockPathFor(link), lockPath);
    EXPECT_THROW(DictLock second(path, 50ms), StoreError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere/linked.dic.lock")));
}

TEST_F(DictLockTest, LockLeftBehindIsTakenOver)
{
    struct Case {
        const char *name;
        QByteArray contents;
    };
    const Case cases[] = {
        {"from another host", "4242\nlexomir\nsome-other-host.example\n\n\n"},
        {"unreadable", "not a lock file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        leaveForeignLock(c.contents, std::chrono::hours(1));
        {
            const DictLock lock(path, 50ms);
            EXPECT_TRUE(QFileInfo::exists(lockPath));
        }
        EXPECT_FALSE(QFileInfo::exists(lockPath));
    }
}

TEST_F(DictLockTest, LockNamingNoOwnerIsTakenOverOnceItHasStoodAMoment)
{
    // A program killed between creating its lock file and writing its name
    // into it: nobody can ask whether it runs, and waiting for the long
    // stale age would make the next save give up.
    struct Case {
        const char *name;
        QByteArray contents;
        std::chrono::seconds age;
        bool takenOver;
    };
    const Case cases[] = {
        {"empty, a few seconds old", "", 5s, true},
        {"empty, just made: its owner may be writing it now", "", 0s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        leaveForeignLock(c.contents, c.age);
        if (c.takenOver) {
            EXPECT_NO_THROW(DictLock lock(path, 50ms));
            EXPECT_FALSE(QFileInfo::exists(lockPath));
        } else {
            EXPECT_THROW(DictLock lock(path, 50ms), StoreError);
            EXPECT_TRUE(QFileInfo::exists(lockPath));
            QFile::remove(lockPath);
        }
    }
}

TEST_F(DictLockTest, AnotherProgramsWriteIsWaitedForNotRefused)
{
    // Longer than a busy machine ever needs for one write, yet not stuck.
    QProcess holder;
    startHolder(holder, 2500);
    EXPECT_NO_THROW(DictLock lock(path));
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().constData();
}

TEST_F(DictLockTest, LockOfAKilledProgramIsTakenOverAtOnce)
{
    QProcess holder;
    startHolder(holder, -1);
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(lockPath)) << "the killed program's lock is gone already";
    // A wait too short for anything but a take-over.
    EXPECT_NO_THROW(DictLock lock(path, 50ms));
    EXPECT_FALSE(QFileInfo::exists(lockPath));
}

TEST_F(DictLockTest, ScopedWaitShortensTheDefaultWaitWhileItLives)
{
    EXPECT_EQ(DictLock::waitLimit(), DictLock::kDefaultWait);
    {
        const DictLock::ScopedWait shortWait(50ms);
        EXPECT_EQ(DictLock::waitLimit(), 50ms);
        const DictLock first(path);
        EXPECT_THROW(DictLock second(path), StoreError);
    }
    EXPECT_EQ(DictLock::waitLimit(), DictLock::kDefaultWait);
}

TEST_F(DictLockTest, FreshLockOfAnotherHostIsRespected)
{
    // Its owner cannot be asked whether it still runs, so only age makes it stale.
    leaveForeignLock("4242\nlexomir\nsome-other-host.example\n\n\n", std::chrono::seconds(1));
    EXPECT_THROW(DictLock lock(path, 50ms), StoreError);
    EXPECT_TRUE(QFileInfo::exists(lockPath));
}

TEST_F(DictLockTest, NoDictionaryOpenLocksNothing)
{
    const DictLock lock{QString()};
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral(".lock")));
}

TEST_F(DictLockTest, FolderThatCannotHoldALockIsLeftToTheLoadToReport)
{
    // Nobody can write there, so there is no write to protect; the load that
    // follows fails with its own "Cannot open file" message.
    const QString missing = QDir(dir.filePath("nosuch")).filePath("main.dic");
    EXPECT_NO_THROW(DictLock lock(missing, 50ms));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nosuch")));
}

TEST_F(DictLockTest, FolderRefusingTheLockFileRefusesTheChangeNamingTheFolder)
{
    // A change there could go through no lock file and no new copy: it is
    // refused before anything is read or written, and the file stays.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QFileDevice::Permissions open = QFile::permissions(dir.path());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool bindsUs = !QFile(dir.filePath("probe")).open(QIODevice::WriteOnly);
    if (bindsUs) {
        try {
            const DictLock lock(path, 50ms);
            ADD_FAILURE() << "locked in a folder that takes no files";
        } catch (const StoreError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(dir.path()))) << e.what();
            EXPECT_TRUE(e.message().contains("не позволяет создавать")) << e.what();
        }
    }
    QFile::remove(dir.filePath("probe"));
    QFile::setPermissions(dir.path(), open);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"main.dic"});
    if (!bindsUs)
        GTEST_SKIP() << "a folder's mode does not bind root; the writers of root and of an "
                        "ordinary user at once cover this";
}

} // namespace
