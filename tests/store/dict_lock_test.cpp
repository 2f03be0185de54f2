// The lock file beside a dictionary: one holder at a time, another program's
// write waited for, a lock left behind taken over, nothing at all when no
// dictionary is open.

#include "store/DictLock.h"
#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace
{

// The lock of a writer that waits only briefly for another holder.
struct BriefLock {
    explicit BriefLock(const QString &path) : lock(path) {}
    const DictLock::ScopedWait wait{50ms}; // made before the lock waits
    const DictLock lock;
};

class DictLockTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("main.dic"));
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
        holder.start(QStringLiteral(DICT_WRITER),
                     {QStringLiteral("hold"), path, QString::number(ms)});
        ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().constData();
        ASSERT_EQ(holder.readAllStandardOutput(), QByteArray("locked\n"));
    }

    QTemporaryDir dir;
    QString path;
    QString lockPath;
};

TEST_F(DictLockTest, LockFileLivesBesideTheDictionaryWhileHeld)
{
    EXPECT_EQ(lockPath, dir.filePath(QStringLiteral("main.dic.lock")));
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
            const BriefLock second(path);
            ADD_FAILURE() << "a second holder got the lock";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.kind(), StoreError::Kind::Locked) << e.what();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
        }
        EXPECT_TRUE(QFileInfo::exists(lockPath))
            << "the refused holder removed the first one's lock";
    }
    EXPECT_NO_THROW(BriefLock again(path));
}

TEST_F(DictLockTest, ALinkAndTheFileItNamesShareOneLock)
{
    // One copy opened the dictionary through a link, another by its own
    // path: both write the same file, so the lock must keep them apart.
#ifdef Q_OS_WIN
    GTEST_SKIP() << "QFile::link makes shortcuts here, not symbolic links";
#endif
    QDir(dir.path()).mkdir(QStringLiteral("elsewhere"));
    const QString link = dir.filePath(QStringLiteral("elsewhere/linked.dic"));
    ASSERT_TRUE(QFile::link(path, link));
    const DictLock first(link);
    EXPECT_EQ(DictLock::lockPathFor(link), lockPath);
    EXPECT_THROW(BriefLock second(path), StoreError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere/linked.dic.lock"))));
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
            const BriefLock lock(path);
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
            EXPECT_NO_THROW(BriefLock lock(path));
            EXPECT_FALSE(QFileInfo::exists(lockPath));
        } else {
            EXPECT_THROW(BriefLock lock(path), StoreError);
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
    EXPECT_NO_THROW(BriefLock lock(path));
    EXPECT_FALSE(QFileInfo::exists(lockPath));
}

// Windows gives a dead program's process id to a new program soon, Wine at
// once: a killed writer's lock then names a running program of the same name
// (here this one), which Qt takes for its live owner until the lock is old.
// So may the second lock file that Qt takes while it removes a stale one, if
// its taker was killed meanwhile.
TEST_F(DictLockTest, LockOfADeadOwnerWhoseIdARunningNamesakeHasIsTakenOverAtOnce)
{
#ifndef Q_OS_WIN
    GTEST_SKIP() << "a lock file that its owner holds can be removed here, so only Qt's own "
                    "check of the owner's process tells a live lock";
#else
    // The lock file exactly as Qt writes it for this process: its id, its
    // name and the machine named as Qt names it there.
    QByteArray contents;
    {
        QLockFile own(lockPath);
        ASSERT_TRUE(own.tryLock(0));
        QFile file(lockPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    ASSERT_FALSE(QFileInfo::exists(lockPath));
    ASSERT_TRUE(contents.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'))
        << contents.constData();
    const QString removalLock = lockPath + QStringLiteral(".rmlock");
    for (const QString &left : {lockPath, removalLock}) {
        QFile file(left);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(contents), contents.size());
    }
    EXPECT_NO_THROW(BriefLock lock(path));
    EXPECT_FALSE(QFileInfo::exists(lockPath));
    EXPECT_FALSE(QFileInfo::exists(removalLock));

    // While the owner holds its file, the same lock is its owner's.
    QProcess holder;
    startHolder(holder, -1);
    EXPECT_THROW(BriefLock lock(path), StoreError);
    EXPECT_TRUE(QFileInfo::exists(lockPath));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
#endif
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
    EXPECT_THROW(BriefLock lock(path), StoreError);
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
    const QString missing =
        QDir(dir.filePath(QStringLiteral("nosuch"))).filePath(QStringLiteral("main.dic"));
    EXPECT_NO_THROW(BriefLock lock(missing));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nosuch"))));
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
    const bool bindsUs = !QFile(dir.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
    if (bindsUs) {
        try {
            const BriefLock lock(path);
            ADD_FAILURE() << "locked in a folder that takes no files";
        } catch (const StoreError &e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(dir.path()))) << e.what();
            EXPECT_EQ(e.kind(), StoreError::Kind::FolderReadOnly) << e.what();
        }
    }
    QFile::remove(dir.filePath(QStringLiteral("probe")));
    QFile::setPermissions(dir.path(), open);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("main.dic")});
    if (!bindsUs)
        GTEST_SKIP() << "a folder's mode does not bind root; the writers of root and of an "
                        "ordinary user at once cover this";
}

// Every failure to make the lock file but "already locked" used to read as a
// folder that refuses new files, a full disk too. What the system said is
// told now; the folder's message is kept for the folder that refuses.
TEST_F(DictLockTest, ALockFileTheSystemCannotMakeIsToldAsWhatTheSystemSaid)
{
    const QByteArray before("a= \r\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(before), before.size());
    file.close();
    struct Case {
        const char *name;
        int error;
        StoreError::Kind kind;
        const char *says;
    };
    const Case cases[] = {
        {"a full disk", ENOSPC, StoreError::Kind::CannotCreate,
         "на диске не осталось свободного места"},
#ifdef EDQUOT // Windows has no quota error of its own
        {"a quota used up", EDQUOT, StoreError::Kind::CannotCreate,
         "исчерпана дисковая квота пользователя"},
#endif
        {"a failing disk", EIO, StoreError::Kind::CannotCreate, "ошибка ввода-вывода"},
        {"a folder without permission", EACCES, StoreError::Kind::FolderReadOnly,
         "не позволяет создавать в ней файлы"},
        {"a read-only disk", EROFS, StoreError::Kind::FolderReadOnly,
         "не позволяет создавать в ней файлы"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DictLock::InjectedFault fault(c.error);
        try {
            const BriefLock lock(path);
            ADD_FAILURE() << "locked";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.what();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
            const bool folderMessage = c.kind == StoreError::Kind::FolderReadOnly;
            EXPECT_EQ(e.message().contains(QStringLiteral("скопируйте его в папку")), folderMessage)
                << e.what();
            if (!folderMessage) {
                EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(lockPath))) << e.what();
            }
        }
        EXPECT_EQ(fault.fired(), 1);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("main.dic")});
    }
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), before);
}

// Qt's lock names no reason for a failure other than a refusing folder: a
// file made the same way beside the dictionary says what it meets.
TEST_F(DictLockTest, AProbeBesideTheDictionaryNamesWhatTheSystemSaysAndLeavesNothing)
{
    struct Case {
        const char *name;
        std::optional<FileReplace::Step> step;
        int error;
    } cases[] = {
        {"nothing wrong", std::nullopt, 0},
#ifdef EDQUOT
        {"a quota that refuses the file", FileReplace::Step::Create, EDQUOT},
#endif
        {"a full disk that refuses its bytes", FileReplace::Step::Write, ENOSPC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<FileReplace::InjectedFault> fault;
        if (c.step)
            fault.emplace(*c.step, 0, c.error);
        EXPECT_EQ(probeNewFileBeside(path), c.error);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    EXPECT_EQ(
        probeNewFileBeside(
            QDir(dir.filePath(QStringLiteral("nosuch"))).filePath(QStringLiteral("main.dic"))),
        ENOENT);
}

#ifdef Q_OS_LINUX
// Through Qt's own lock, in a program whose files may hold no byte at all
// (a file size limit): its lock file cannot be written, which is neither a
// refusing folder nor a reason to end the program.
TEST_F(DictLockTest, ALockFileThatCannotBeWrittenIsToldByTheSystemsReason)
{
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        GTEST_SKIP() << "no prlimit here";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QProcess writer;
    writer.start(prlimit, {QStringLiteral("--fsize=0"), QStringLiteral(DICT_WRITER),
                           QStringLiteral("add"), path, QStringLiteral("w"), QStringLiteral("1")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit) << "the limit ended the program";
    EXPECT_EQ(writer.exitCode(), 1);
    const QString said = QString::fromUtf8(writer.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("файл блокировки"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("наибольший размер"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("не позволяет"))) << said.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("main.dic")});
}
#endif

} // namespace
