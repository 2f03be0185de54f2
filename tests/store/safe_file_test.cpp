/*
 * Saves line lists to real files in temporary folders and checks what is on disk afterwards: the
 * bytes, the permissions, the names in the folder and the error text. A test plants old bytes,
 * runs saveToFile directly or through messageOfSave, then reads the file and lists its folder, so
 * a stray temporary or lock file shows up as well as wrong contents. Trouble is brought about by
 * file modes and links, by FileReplace::InjectedFault objects that act while they are in scope, or
 * by child processes that ProbeFolder starts under another user, a size limit or a preloaded
 * library. The Unix and Windows parts are compiled separately, and elsewhere the Unix tests keep
 * their names but skip.
 */
#include "StoreTestSupport.h"
#include "store/DictionaryFile.h"
#include "store/LineList.h"
#include "store/SafeFile.h"
#include "store/StoreError.h"
#include "support/SaveFaultPoints.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <thread>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using storetest::readFile;
using storetest::writeFile;

namespace
{

// The length is given because the bytes hold a NUL: taken as a plain C string they would end after
// "bytes=", at 24 of the 32. The mix of \r\n, a lone \r and a lone \n makes any rewriting of line
// ends show up in the comparison.
const QByteArray kOldBytes("old=1\r\nkeep\rthese\nbytes=\0exactly", 32);

// The 7 bytes "new=2\r\n" are what the tests expect to read back after a successful save, so a
// change here has to be repeated in their literals.
LineList newContents()
{
    LineList list;
    list.setText("new=2\r\n");
    return list;
}

QStringList entriesOf(const QString &folder)
{
    // Hidden and System are included so that a leftover temporary or lock file is listed whatever
    // its name or kind. Sorting by name gives a fixed order, which the comparisons with literal
    // lists depend on.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

/// Expects a save to \a path to fail with "Cannot create file <path>".
void expectCannotCreate(const QString &path)
{
    // The text is compared whole, so a reason added after the path fails the check too. An
    // exception of another type is not caught here and fails the calling test.
    try {
        newContents().saveToFile(path);
        ADD_FAILURE() << "saving to " << path.toStdString() << " succeeded";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path));
    }
}

/// Whether this process can open \a path for writing despite its permissions;
/// the file is not truncated.
bool canWriteTo(const QString &path)
{
    // ReadWrite is what keeps the contents: WriteOnly by itself would truncate the file. It would
    // also create a missing file, so call this only on a path that exists.
    QFile probe(path);
    const bool ok = probe.open(QIODevice::ReadWrite);
    probe.close();
    return ok;
}

// On a folder the execute bit lets a user reach the files inside and the write bit lets names be
// added or removed. With read and execute alone, main.dic can still be opened, but no temporary
// file can be made beside it.
constexpr QFileDevice::Permissions kReadOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser;
// Needed while a folder is being filled, and again before its QTemporaryDir goes away, because
// deleting the files inside takes write permission on the folder.
constexpr QFileDevice::Permissions kFullFolder =
    kReadOnlyFolder | QFileDevice::WriteOwner | QFileDevice::WriteUser;

} // namespace

TEST(LineListSave, MissingFolderFailsAndCreatesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the temporary folder exists, not "nosuch" within it, so the save would have to create a
    // folder to succeed. The checks below make sure it neither does that nor drops a file one
    // level up.
    const QString path =
        QDir(dir.filePath(QStringLiteral("nosuch"))).filePath(QStringLiteral("main.dic"));
    expectCannotCreate(path);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nosuch"))));
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty())
        << entriesOf(dir.path()).join(QStringLiteral(", ")).toStdString();
}

TEST(LineListSave, PathNamingAFolderFailsAndLeavesTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("sub.dic"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The folder is empty, so on some systems it could be removed and replaced by a file of the
    // same name. The checks after this show that it is still a folder, with nothing put in it or
    // next to it.
    expectCannotCreate(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("sub.dic")});
    EXPECT_TRUE(entriesOf(folder).isEmpty());
}

TEST(LineListSave, ReadOnlyFileKeepsTheOldBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("main.dic"));
    writeFile(path, kOldBytes);
    // ReadUser goes with ReadOwner because QFile::permissions reports the current user's rights
    // beside the owner's, and the comparison at the end of the test is exact.
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));

    // Permissions do not stop root, so the refusal expected below would not come. Trying the file
    // itself covers every such case without asking who the user is.
    if (canWriteTo(path))
        GTEST_SKIP() << "this process writes to read-only files (running as root?)";

    try {
        newContents().saveToFile(path);
        ADD_FAILURE() << "save over a read-only file succeeded";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path));
    }
    // A refused save must leave three things alone: the bytes, the read-only mode, which must not
    // have been lifted to get the write through, and the folder, which must hold no abandoned
    // copy.
    EXPECT_EQ(readFile(path), kOldBytes);
    EXPECT_EQ(QFile::permissions(path), readOnly);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("main.dic")});
}

TEST(LineListSave, DictionaryReachedThroughALinkStaysALink)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "QFile::link makes shortcuts here, not symbolic links";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("real"))));
    const QString target = dir.filePath(QStringLiteral("real/main.dic"));
    writeFile(target, kOldBytes);

    // Both links lead to the same file. A relative target is resolved from the link's own folder,
    // so "real/main.dic" stored in rel.dic means real/main.dic beside it, whatever the current
    // directory is.
    struct LinkCase {
        const char *name;
        QString linkPath;
        QString linkTarget; // as stored in the link
    };
    const LinkCase cases[] = {
        {"absolute", dir.filePath(QStringLiteral("abs.dic")), target},
        {"relative", dir.filePath(QStringLiteral("rel.dic")), QStringLiteral("real/main.dic")},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::link(c.linkTarget, c.linkPath));
        ASSERT_TRUE(QFileInfo(c.linkPath).isSymLink());

        LineList list;
        // The text carries the case name, "via=absolute" and then "via=relative", so the second
        // round cannot pass on bytes left by the first.
        list.setText(QByteArray("via=") + c.name + "\r\n");
        list.saveToFile(c.linkPath);

        // Built after the save, so it describes what is on disk now. symLinkTarget gives an
        // absolute path for the relative link too, which is why both cases share one expected
        // value.
        const QFileInfo link(c.linkPath);
        EXPECT_TRUE(link.isSymLink()) << "the save replaced the link with a plain file";
        EXPECT_EQ(link.symLinkTarget(), QFileInfo(target).absoluteFilePath());
        EXPECT_EQ(readFile(target), QByteArray("via=") + c.name + "\r\n");
    }
    // Both folders are listed, since a temporary file could be left beside the link as well as
    // beside its target.
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{QStringLiteral("abs.dic"), QStringLiteral("real"),
                                                  QStringLiteral("rel.dic")}));
    EXPECT_EQ(entriesOf(dir.filePath(QStringLiteral("real"))),
              QStringList{QStringLiteral("main.dic")});
}

// A big file replaced is freed after the rename, off the save's wait: the
// new bytes stand at once, save after save, and the old file does not stay
// held once that is done.
TEST(LineListSave, BigFileReplacedIsWholeAndTheOldOneLetGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("main.dic"));
    // Each line is 60 + 4 = 64 bytes, so the loop stops at exactly 40 MiB, after 655360 lines.
    const QByteArray line = QByteArray(60, 'x') + "=y\r\n";
    QByteArray big;
    while (big.size() < (40 << 20))
        big += line;
    writeFile(path, big);
    for (const char *value : {"first", "second", "third"}) {
        SCOPED_TRACE(value);
        // A fresh list is loaded every round, so each save starts from the file the one before it
        // put in place. The first round adds the "changed" line at the end and later rounds change
        // its value, so the expected text is always the big block plus one line.
        LineList list;
        list.loadFromFile(path);
        list.setValue("changed", value);
        list.saveToFile(path);
        // Not EXPECT_EQ: a difference in forty megabytes would be printed.
        EXPECT_TRUE(readFile(path) == big + "changed=" + value + "\r\n");
    }
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("main.dic")});
#ifdef __linux__
    // Nothing of this process still holds a file of the folder that is gone.
    const auto holdsRemoved = [&] {
        // Each entry in /proc/self/fd is a link to something this process has open, and Linux adds
        // " (deleted)" to the target once the file has lost its last name. That shows a replaced
        // file still being held, which a listing of the folder cannot.
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString &fd :
             fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[4096];
            // readlink writes no terminating NUL, so the returned length is what bounds the name.
            // A descriptor may be closed between the listing and this call, the one used for the
            // listing among them; the error that gives is passed over.
            const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target,
                                         sizeof target - 1);
            if (n <= 0)
                continue;
            const QString held = QFile::decodeName(QByteArray(target, int(n)));
            // The folder prefix keeps deleted files that other code in the process may hold from
            // counting.
            if (held.startsWith(dir.path()) && held.endsWith(QLatin1String(" (deleted)")))
                return true;
        }
        return false;
    };
    // The old file may be let go after saveToFile has returned, so this polls instead of checking
    // once: at most 200 waits of 10 ms, about 2 seconds, ending as soon as nothing is held.
    for (int wait = 0; wait < 200 && holdsRemoved(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(holdsRemoved());
#endif
}

// A big save is renamed into place only once the grain of the file's times
// has passed since its last write, where that grain is fine: a stamp taken
// at once then proves the file, and the next change need not read it back.
TEST(LineListSave, BigSaveIsProvedByAStampTakenAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("main.dic"));
    const QByteArray line = QByteArray(60, 'o') + "=y\r\n";
    QByteArray big;
    while (big.size() < (40 << 20))
        big += line;
    writeFile(path, big);
    // Loaded once and kept for both rounds, so the second save comes from a list that has already
    // been saved, with no reload in between.
    LineList list;
    list.loadFromFile(path);
    for (const char *value : {"first", "second"}) {
        SCOPED_TRACE(value);
        list.setValue("changed", value);
        list.saveToFile(path);
        // Nothing may come between the save and the stamp. A pause here would let the file's times
        // age by themselves, and the check would pass even if the save had not waited.
        const DictionaryFile::Stamp stamp = DictionaryFile::stampOf(path);
        // With a grain above 50 ms the save is not expected to have waited, so a stamp taken at
        // once need not prove anything and the test has no verdict to give.
        if (stamp.grainMs > 50)
            GTEST_SKIP() << "this file system keeps its times in a coarse grain";
        EXPECT_TRUE(stamp.provesSameFile())
            << stamp.modified.toUTC().msecsTo(stamp.takenAt) << " ms after the last write, grain "
            << stamp.grainMs << " ms";
    }
}

TEST(LineListSave, FileKeepsItsPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    using P = QFileDevice;
    // As octal modes these are 0600, 0664, 0640 and 0666. A replacement file created with one
    // fixed mode, or with the process's default mask, could match some of them but not all four.
    const QFileDevice::Permissions cases[] = {
        P::ReadOwner | P::WriteOwner | P::ReadUser | P::WriteUser,
        P::ReadOwner | P::WriteOwner | P::ReadUser | P::WriteUser | P::ReadGroup | P::WriteGroup |
            P::ReadOther,
        P::ReadOwner | P::WriteOwner | P::ReadUser | P::WriteUser | P::ReadGroup,
        P::ReadOwner | P::WriteOwner | P::ReadUser | P::WriteUser | P::ReadGroup | P::WriteGroup |
            P::ReadOther | P::WriteOther,
    };
    int n = 0;
    for (QFileDevice::Permissions perms : cases) {
        const QString path = dir.filePath(QStringLiteral("f%1.dic").arg(n++));
        writeFile(path, kOldBytes);
        ASSERT_TRUE(QFile::setPermissions(path, perms));
        // The mode is read back instead of reusing perms, because a system may report other flags
        // than the ones it was given. What matters is that the save changes nothing.
        const QFileDevice::Permissions before = QFile::permissions(path);
        newContents().saveToFile(path);
        EXPECT_EQ(readFile(path), QByteArray("new=2\r\n"));
        EXPECT_EQ(QFile::permissions(path), before) << "case " << n - 1;
    }
}

namespace
{

using Step = FileReplace::Step;

// The lambdas in the table capture nothing, so they convert to this plain function pointer.
struct Change {
    const char *name;
    void (*apply)(LineList &);
};

// Each change has to alter the text of the test dictionary, which the fault test asserts before
// injecting anything. The added value is a single space and not empty, since an empty value is
// what the delete entry uses.
const Change kChanges[] = {
    {"add", [](LineList &l) { l.setValue(storetest::cp("новое"), " "); }},
    {"edit", [](LineList &l) { l.setValue(storetest::cp("слово17Desc"), "x;"); }},
    {"delete", [](LineList &l) { l.setValue(storetest::cp("слово900Desc"), {}); }},
};

// Folds the outcome into one string: "saved" on a normal return, otherwise the text of the
// StoreError. An error does not by itself mean the old file is still there, as a folder that fails
// to sync is reported this way after the new file is in place. Callers therefore check the bytes
// separately.
std::string messageOfSave(const LineList &list, const QString &path)
{
    try {
        list.saveToFile(path);
        return "saved";
    } catch (const StoreError &e) {
        return e.message().toStdString();
    }
}

} // namespace

TEST(LineListSave, FaultAtAnyStepReportsAWriteErrorAndKeepsTheOldBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("main.dic"));
    const QByteArray old = storetest::dictionaryOf(1500);
    // Stops the test if the sample dictionary ever shrinks to 65536 bytes or less, so the faults
    // are not quietly tried on a small file.
    ASSERT_GT(old.size(), 64 * 1024);

    for (const Change &change : kChanges) {
        for (const savefault::Point &fault : savefault::kPoints) {
            SCOPED_TRACE(std::string(change.name) + ", " + fault.name);
            // Written anew for each pair of change and fault, because the previous round ended
            // with a successful save and left the changed text behind.
            writeFile(path, old);
            LineList list;
            list.loadFromFile(path);
            change.apply(list);
            const QByteArray expected = list.text();
            ASSERT_NE(expected, old);
            {
                // The fault position is worked out from the size of the new text, since those are
                // the bytes being written, not the old ones. The inner block ends the object's
                // life before the retry below, which must run without the fault.
                const FileReplace::InjectedFault injected(fault.step,
                                                          fault.byteFor(expected.size()), EIO);
                EXPECT_EQ(messageOfSave(list, path), "Stream write error");
                // Exactly one hit shows both that the save reached this step and that it did not
                // try the step again after failing.
                EXPECT_EQ(injected.fired(), 1);
            }
            // Checked before the retry, which would cover up any damage. The retry then uses the
            // same list without loading it again, so a failed save must also leave the list in
            // memory fit to be saved.
            EXPECT_EQ(readFile(path), old);
            EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("main.dic")});

            // The fault lifted, the same save goes through.
            EXPECT_EQ(messageOfSave(list, path), "saved");
            EXPECT_EQ(readFile(path), expected);
            EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("main.dic")});
        }
    }
}

TEST(LineListSave, FailuresAroundTheWriteReportedAsTheyStand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("main.dic"));
    const QByteArray kNew("new=2\r\n");
    // The error is an errno value handed to the injected step. The message and the bytes are
    // listed separately because they vary independently: a reported text can go with either the
    // old or the new contents.
    struct Case {
        const char *name;
        Step step;
        int error;
        std::string message;
        QByteArray after; // the file once the save returned
    };
    // The error number decides the outcome as much as the step does. For a temporary file that
    // cannot be created, EMFILE gives the bare message, while EIO and ENOSPC add a reason and say
    // that the file was left as it was.
    const Case cases[] = {
        {"a file system that cannot sync is no failure", Step::Sync, EINVAL, "saved", kNew},
        {"a temporary file that cannot be made", Step::Create, EMFILE,
         (QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path)).toStdString(),
         kOldBytes},
        // A disk that fails is named, not taken for a folder that refuses.
        {"a temporary file that a failing disk cannot make", Step::Create, EIO,
         (QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path) +
          QStringLiteral(
              ": ошибка ввода-вывода: диск не смог записать данные. Изменение не сохранено, файл "
              "оставлен как был"))
             .toStdString(),
         kOldBytes},
        {"a temporary file that a full disk cannot make", Step::Create, ENOSPC,
         (QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path) +
          QStringLiteral(": на диске не осталось свободного места. Изменение не сохранено, файл "
                         "оставлен как был"))
             .toStdString(),
         kOldBytes},
        // The new file stands complete, but might not survive a power cut:
        // no failure, a warning that names the file.
        {"a folder that cannot be synced", Step::SyncFolder, EIO,
         (QStringLiteral("Файл «") + QDir::toNativeSeparators(path) +
          QStringLiteral(
              "» записан. Но система не подтвердила, что запись дошла до диска: при внезапном "
              "отключении питания её можно потерять"))
             .toStdString(),
         kNew},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, kOldBytes);
        // Made after the old bytes are written and destroyed at the end of the round, so it covers
        // this one save and the next round sets up its file without it.
        const FileReplace::InjectedFault fault(c.step, 0, c.error);
        EXPECT_EQ(messageOfSave(newContents(), path), c.message);
        EXPECT_EQ(fault.fired(), 1);
        EXPECT_EQ(readFile(path), c.after);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("main.dic")});
    }
}

TEST(LineListSave, FolderRefusingNewFilesRefusesTheSaveAndKeepsTheOldBytes)
{
    // Rewriting the file in place would leave it mixed after a kill or a
    // failing disk: the save is refused instead, naming the folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("main.dic"));
    // One text is shorter than the 32 old bytes, at 7, and the other longer, at 204. Neither size
    // may lead to the file being rewritten in place.
    for (const QByteArray &newBytes : {QByteArray("new=2\r\n"), QByteArray(200, 'g') + "=3\r\n"}) {
        SCOPED_TRACE(storetest::visible(newBytes));
        writeFile(path, kOldBytes);
        const FileReplace::InjectedFault folderRefuses(Step::Create, 0, EACCES);
        const std::string message = messageOfSave(storetest::listOf(newBytes), path);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test. The whole text is not compared, because an explanation follows the
        // path.
        EXPECT_EQ(
            message.rfind((QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path))
                              .toStdString(),
                          0),
            0u)
            << message;
        EXPECT_NE(message.find(QDir::toNativeSeparators(dir.path()).toStdString()),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("не позволяет создавать"), std::string::npos) << message;
        EXPECT_EQ(readFile(path), kOldBytes);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("main.dic")});
    }
}

TEST(LineListSave, FolderRefusingANewDictionarySaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("new.dic"));
    // No file is planted first, so there are no old bytes to keep. The folder has to be as empty
    // after the refusal as it was before.
    const FileReplace::InjectedFault folderRefuses(Step::Create, 0, EACCES);
    const std::string message = messageOfSave(newContents(), path);
    EXPECT_EQ(
        message.rfind(
            (QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path)).toStdString(),
            0),
        0u)
        << message;
    EXPECT_NE(message.find(QDir::toNativeSeparators(dir.path()).toStdString()), std::string::npos)
        << message;
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
}

#ifdef Q_OS_UNIX

namespace
{

// Serves as both user and group id. A number can go to chown and setpriv directly, with no account
// name to look up.
constexpr unsigned kNobody = 65534;

bool runningAsRoot()
{
    // The effective id is asked for because it is the one that counts when permissions are checked
    // and when a file is given away.
    return ::geteuid() == 0;
}

/// Where the child processes run: a folder every user may enter, holding a
/// copy of the probe program (the build tree may be closed to other users).
class ProbeFolder
{
  public:
    /// With \a withWriter, the folder also holds a copy of dict_writer.
    explicit ProbeFolder(bool withWriter = false)
    {
        // The order matters, and the chain stops at the first failure. The folder is opened up
        // first because QTemporaryDir makes it private to its owner, and the copied programs then
        // need execute permission for others, or the user nobody could not start them. Tests must
        // assert isValid() before using the folder.
        valid_ = dir_.isValid() && QFile::setPermissions(dir_.path(), kOpen) &&
                 QFile::copy(QStringLiteral(SAVE_PROBE), probe()) &&
                 QFile::setPermissions(probe(), kOpen) &&
                 (!withWriter || (QFile::copy(QStringLiteral(DICT_WRITER), writer()) &&
                                  QFile::setPermissions(writer(), kOpen)));
    }
    bool isValid() const { return valid_; }
    QString filePath(const QString &name) const { return dir_.filePath(name); }
    QString probe() const { return dir_.filePath(QStringLiteral("save_probe")); }
    /// The second program that adds words (see dict_writer.cpp).
    QString writer() const { return dir_.filePath(QStringLiteral("dict_writer")); }

    /// Starts \a program with \a args, as the user nobody when \a asNobody.
    static void start(QProcess &child, const QString &program, QStringList args, bool asNobody)
    {
        if (!asNobody) {
            child.start(program, args);
            return;
        }
        // setpriv changes the ids and then becomes the program, so the exit code and output that
        // QProcess sees are the program's own. Clearing the groups matters: supplementary groups
        // inherited from root could still open files to the child. It takes root and an installed
        // setpriv, which callers check beforehand.
        child.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                                QStringLiteral("--regid=%1").arg(kNobody),
                                QStringLiteral("--clear-groups"), program} +
                        args);
    }

    /// Runs the probe on \a file, as the user nobody when \a asNobody, with
    /// \a preload preloaded when given, and returns what it printed, or why
    /// it printed nothing.
    std::string save(const QString &file, int appendBytes, qint64 sizeLimit = -1,
                     bool asNobody = false, const QString &preload = {}) const
    {
        QStringList args{file, QString::number(appendBytes)};
        // A negative limit leaves the argument out altogether, while 0 is passed on as a real
        // limit.
        if (sizeLimit >= 0)
            args << QString::number(sizeLimit);
        QProcess child;
        if (!preload.isEmpty()) {
            // The environment is copied at this moment, so a variable set with qputenv just before
            // the call reaches the child. LD_PRELOAD is put only into the copy and leaves the test
            // process alone.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LD_PRELOAD"), preload);
            // A sanitized probe would refuse a library loaded before its runtime.
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            // Options are separated by colons and those already set are kept: "a=1" becomes
            // "a=1:verify_asan_link_order=0".
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + u':') +
                           QStringLiteral("verify_asan_link_order=0"));
            child.setProcessEnvironment(env);
        }
        start(child, probe(), args, asNobody);
        // False also when the program could not be started, not only after the 60 seconds, so the
        // error string is returned to tell the two apart.
        if (!child.waitForFinished(60000))
            return "the probe did not finish: " + child.errorString().toStdString();
        // Looked at before the exit code, which means nothing for a process that crashed.
        if (child.exitStatus() != QProcess::NormalExit)
            return "the probe was ended by a signal";
        // Trimmed so that the line end after the probe's output does not get in the way of exact
        // comparisons.
        const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        // A save that fails inside the probe is not this case: tests compare the bare error text,
        // so they also require the probe to have ended with code 0.
        if (child.exitCode() != 0)
            return "the probe failed: " + out.toStdString() +
                   QString::fromUtf8(child.readAllStandardError()).toStdString();
        return out.toStdString();
    }

  private:
    // Mode 0755: everyone may enter the folder and run the programs, but only the owner may add or
    // replace files.
    static constexpr QFileDevice::Permissions kOpen =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
        QFileDevice::ExeOther;
    // Removes the folder with the copied programs and any dictionary when the object goes, so it
    // must outlive every child started from it.
    QTemporaryDir dir_;
    bool valid_ = false;
};

} // namespace

TEST(LineListSave, FileSizeLimitFailsTheSaveInsteadOfEndingTheProgram)
{
    const ProbeFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("main.dic"));
    const QByteArray old = storetest::dictionaryOf(100);
    writeFile(path, old);

    // The probe is to add 100000 bytes under a limit of 16384, so the new copy cannot fit whatever
    // the old size. Going over such a limit raises SIGXFSZ, which by default ends the process;
    // save() would then return "the probe was ended by a signal" instead of this message.
    EXPECT_EQ(folder.save(path, 100000, 16384), "Stream write error");
    EXPECT_EQ(readFile(path), old);
    // The probe's own copy lives in the same folder, so it belongs in the expected list.
    EXPECT_EQ(entriesOf(folder.filePath(QStringLiteral("."))),
              (QStringList{QStringLiteral("main.dic"), QStringLiteral("save_probe")}));
}

#ifdef FOLDER_SYNC_FAILS
// The folder's sync failing through the system itself, not the seam: the
// new file stands and the save says so, as a warning, not as a failure.
TEST(LineListSave, FolderThatTheSystemCannotSyncAfterTheRenameLeavesTheNewFileAndWarns)
{
    const ProbeFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("main.dic"));
    const QByteArray old("old=1\r\n");
    writeFile(path, old);

    // The -1 and false keep the size limit and the change of user out of it, leaving the preloaded
    // library as the only thing out of the ordinary.
    const std::string said = folder.save(path, 3, -1, false, QStringLiteral(FOLDER_SYNC_FAILS));
    EXPECT_EQ(said, (QStringLiteral("Файл «") + QDir::toNativeSeparators(path) +
                     QStringLiteral(
                         "» записан. Но система не подтвердила, что запись дошла до диска: при "
                         "внезапном отключении питания её можно потерять"))
                        .toStdString());
    // The 3 passed to the probe appears as the three letters of the added line "probe=ppp".
    EXPECT_EQ(readFile(path), QByteArray("old=1\r\nprobe=ppp\r\n"));
    EXPECT_EQ(entriesOf(folder.filePath(QStringLiteral("."))),
              (QStringList{QStringLiteral("main.dic"), QStringLiteral("save_probe")}));
}
#endif

#ifdef WRITE_BEHIND_FAILS
// A big save is handed to the disk as it is written. The disk failing on the
// way fails the save as a failed write does, the old bytes whole; a file
// system that cannot write behind saves as before.
TEST(LineListSave, BigSaveWrittenBehindFailsWithTheDiskAndGoesOnWithoutIt)
{
    const ProbeFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("main.dic"));
    const QByteArray line = QByteArray(60, 'o') + "=y\r\n";
    // At 64 bytes a line this comes to 24 MiB exactly, 393216 lines.
    QByteArray old;
    while (old.size() < (24 << 20))
        old += line;
    struct Case {
        const char *error;
        const char *said;
        bool saved;
    };
    // Two errors from the same place must end differently: EIO is a disk that failed, so the save
    // fails, while EINVAL means the request is not supported, so the save carries on without it.
    for (const Case &c :
         {Case{"EIO", "Stream write error", false}, Case{"EINVAL", "saved", true}}) {
        SCOPED_TRACE(c.error);
        writeFile(path, old);
        // Set before save() copies the environment and removed right after it, so that children
        // started by later tests do not inherit it.
        qputenv("WRITE_BEHIND_ERROR", c.error);
        const std::string said =
            folder.save(path, 3, -1, false, QStringLiteral(WRITE_BEHIND_FAILS));
        qunsetenv("WRITE_BEHIND_ERROR");
        EXPECT_EQ(said, c.said);
        // Compared as a plain truth value, since a mismatch would otherwise print some 24 MiB.
        EXPECT_TRUE(readFile(path) == (c.saved ? old + "probe=ppp\r\n" : old));
        EXPECT_EQ(entriesOf(folder.filePath(QStringLiteral("."))),
                  (QStringList{QStringLiteral("main.dic"), QStringLiteral("save_probe")}));
    }
}
#endif

namespace
{

/// A folder "Dict" in \a top that its owner may read but not add files to,
/// holding main.dic with \a bytes, writable by its owner; both given to
/// nobody when \a asNobody. Returns the dictionary's path.
QString readOnlyFolderWith(const ProbeFolder &top, const QByteArray &bytes, bool asNobody)
{
    const QString folder = top.filePath(QStringLiteral("Dict"));
    QDir().mkpath(folder);
    // The folder has to be writable while main.dic is created in it and is closed only afterwards.
    // In the other order an ordinary user could not write the file at all.
    QFile::setPermissions(folder, kFullFolder);
    const QString path = QDir(folder).filePath(QStringLiteral("main.dic"));
    writeFile(path, bytes);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                    QFileDevice::ReadOther);
    // Mode 0555, while the file has 0664. The dictionary can be opened for writing, yet no new
    // name can appear beside it, and that is the combination that would tempt a save to rewrite in
    // place.
    QFile::setPermissions(folder, kReadOnlyFolder | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (asNobody) {
        // Only main.dic is handed over. Dict keeps its owner, so the user nobody meets it through
        // the bits for others, which allow reading and entering but not adding.
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    }
    return path;
}

} // namespace

TEST(LineListSave, OrdinaryUserInAReadOnlyFolderIsRefusedAndTheFileKeepsItsBytes)
{
    // As root, permissions stop nothing: the probe runs as nobody instead,
    // owning the file but not the folder.
    const bool asNobody = runningAsRoot();
    if (asNobody && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "no setpriv to run the save as an ordinary user";
    const ProbeFolder top;
    ASSERT_TRUE(top.isValid());
    const QByteArray old = storetest::dictionaryOf(100);
    const QString path = readOnlyFolderWith(top, old, asNobody);
    const QString folder = top.filePath(QStringLiteral("Dict"));

    const std::string message = top.save(path, 10, -1, asNobody);
    EXPECT_EQ(
        message.rfind(
            (QStringLiteral("Cannot create file ") + QDir::toNativeSeparators(path)).toStdString(),
            0),
        0u)
        << message;
    EXPECT_NE(message.find(QDir::toNativeSeparators(folder).toStdString()), std::string::npos)
        << message;
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("main.dic")});
    // Gives the write bit back so that an ordinary user's QTemporaryDir can delete main.dic and
    // then the folder.
    QFile::setPermissions(folder, kFullFolder);
}

TEST(LineListSave, RootAndAnOrdinaryUserAddingAtOnceLoseNoAdd)
{
    // Root may create the lock file and the new copy in the folder; the
    // ordinary user may not, and is refused at once instead of rewriting the
    // file in place behind root's lock. No add reported as written is lost.
    if (!runningAsRoot())
        GTEST_SKIP() << "needs root beside an ordinary user";
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "no setpriv to run a writer as an ordinary user";
    const ProbeFolder top(true);
    ASSERT_TRUE(top.isValid());
    const QByteArray old = storetest::cp("дом= \r\nдомDesc=здание;\r\n");
    const QString path = readOnlyFolderWith(top, old, true);
    const QString folder = top.filePath(QStringLiteral("Dict"));

    constexpr int kEach = 150;
    // Both writers are started before either is waited for, so their work can overlap. Waiting for
    // the first one here would turn the test into two separate runs.
    QProcess root;
    QProcess user;
    ProbeFolder::start(
        root, top.writer(),
        {QStringLiteral("add"), path, QStringLiteral("root"), QString::number(kEach)}, false);
    ProbeFolder::start(
        user, top.writer(),
        {QStringLiteral("add"), path, QStringLiteral("user"), QString::number(kEach)}, true);
    ASSERT_TRUE(root.waitForFinished(300000));
    ASSERT_TRUE(user.waitForFinished(300000));
    EXPECT_EQ(root.exitCode(), 0) << root.readAllStandardError().constData();
    // Being refused has to end in a failing exit code as well as a message, or a caller could take
    // the words for written.
    EXPECT_EQ(user.exitCode(), 1);
    const QString refusal = QString::fromUtf8(user.readAllStandardError());
    EXPECT_TRUE(refusal.contains(QDir::toNativeSeparators(folder))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("не позволяет создавать")))
        << refusal.toStdString();

    // A file that cannot be read becomes an empty array, which then fails the startsWith check
    // below instead of being dereferenced.
    const QByteArray after = readFile(path).value_or(QByteArray());
    // Done before the next assertion, which leaves the test on failure and would otherwise leave
    // the folder closed.
    QFile::setPermissions(folder, kFullFolder);
    ASSERT_TRUE(after.startsWith(old)) << "the lines that were there changed";
    LineList lines;
    lines.setText(after);
    int lost = 0;
    // indexOfName gives a negative index for a name that is missing, so each comparison adds 1 for
    // a lost word. Looking for every name also catches an add that was overwritten by a later one.
    for (int i = 0; i < kEach; ++i)
        lost += lines.indexOfName("root" + QByteArray::number(i)) < 0;
    EXPECT_EQ(lost, 0) << "adds reported as written but lost";
    // The 2 lines from the start plus 3 for each of root's 150 adds make 452. The exact count
    // catches lines from the refused user and doubled ones, neither of which the search by name
    // would notice.
    EXPECT_EQ(lines.count(), 2 + 3 * kEach) << "the refused user wrote something";
    // Root puts a new file in place of the old one, and a file root creates belongs to root unless
    // it is given back.
    EXPECT_EQ(QFileInfo(path).ownerId(), kNobody) << "the file changed hands";
    // The lock file has to be gone as well once both writers are done.
    EXPECT_EQ(entriesOf(folder), QStringList{QStringLiteral("main.dic")});
    std::cout << "[ figures ] root adds " << kEach << ", lost " << lost
              << "; the user's first add refused with a message, nothing of it written\n";
}

TEST(LineListSave, RootKeepsTheFilesOwnerAndGroup)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "only root may give a file to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("main.dic"));
    writeFile(path, kOldBytes);
    const QFileDevice::Permissions perms =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, perms));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    // Read after the chown, so that it describes the file exactly as the save finds it.
    const QFileDevice::Permissions before = QFile::permissions(path);

    newContents().saveToFile(path);
    const QFileInfo saved(path);
    EXPECT_EQ(readFile(path), QByteArray("new=2\r\n"));
    // Owner, group and mode are checked together because the new file has to take over all three,
    // and changing the owner can itself affect mode bits.
    EXPECT_EQ(saved.ownerId(), kNobody);
    EXPECT_EQ(saved.groupId(), kNobody);
    EXPECT_EQ(QFile::permissions(path), before);
}

#else

// What the tests above check has no meaning on this system; each says why.

TEST(LineListSave, FileSizeLimitFailsTheSaveInsteadOfEndingTheProgram)
{
    GTEST_SKIP() << "Windows has no per-process file size limit (RLIMIT_FSIZE, SIGXFSZ)";
}

TEST(LineListSave, OrdinaryUserInAReadOnlyFolderIsRefusedAndTheFileKeepsItsBytes)
{
    GTEST_SKIP() << "a read-only folder is a POSIX mode, and setpriv a Linux tool; the refusal "
                    "is tested with an injected one above";
}

TEST(LineListSave, RootAndAnOrdinaryUserAddingAtOnceLoseNoAdd)
{
    GTEST_SKIP() << "root, another user and setpriv are POSIX's; two programs adding at once "
                    "are tested in DictionaryFileTest";
}

TEST(LineListSave, RootKeepsTheFilesOwnerAndGroup)
{
    GTEST_SKIP() << "a POSIX owner and group, given away by root";
}

#endif

#ifdef Q_OS_WIN

namespace
{

/// Holds \a path open the way some other programs do (a virus scanner, an
/// editor): without letting anyone delete or rename it meanwhile.
HANDLE holdWithoutSharing(const QString &path)
{
    // Sharing is granted for reading only. With no FILE_SHARE_DELETE, replacing or deleting the
    // file fails for as long as the handle is open, while reading it still works. The caller
    // closes the handle, and failure shows as INVALID_HANDLE_VALUE, not as null.
    return ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ,
                         FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TEST(LineListSave, FileHeldOpenByAnotherProgramIsWaitedForThenReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The space and the Cyrillic letters also put the path through the conversion to native wide
    // characters and into the message.
    const QString path = dir.filePath(QStringLiteral("мой словарь.dic"));

    // Held throughout: the save gives up after a while, and nothing is half written.
    writeFile(path, kOldBytes);
    HANDLE held = holdWithoutSharing(path);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The message names the file and whoever holds it, where the system can tell.
    const std::string message = messageOfSave(newContents(), path);
    // Only the beginning is fixed, because what follows depends on whether the system can name the
    // program holding the file.
    EXPECT_EQ(message.rfind(QStringLiteral("Словарь «%1» не сохранён: файл держит открытым "
                                           "другая программа")
                                .arg(QDir::toNativeSeparators(path))
                                .toStdString(),
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("Изменение не сохранено, файл оставлен как был"), std::string::npos)
        << message;
    ::CloseHandle(held);
    EXPECT_EQ(readFile(path), kOldBytes);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("мой словарь.dic")});

    // Let go of a moment later: the save waits for it and goes through.
    held = holdWithoutSharing(path);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The save below runs on this thread while the other one closes the handle after 300 ms, so it
    // meets a held file first and has to keep trying beyond that time. The handle is captured by
    // value and belongs to that thread from here on.
    std::thread release([held] {
        ::Sleep(300);
        ::CloseHandle(held);
    });
    // An EXPECT and not an ASSERT, so a failure still reaches the join; destroying a thread that
    // has not been joined would end the whole test program.
    EXPECT_EQ(messageOfSave(newContents(), path), "saved");
    release.join();
    EXPECT_EQ(readFile(path), QByteArray("new=2\r\n"));
    EXPECT_EQ(entriesOf(dir.path()), QStringList{QStringLiteral("мой словарь.dic")});
}

#endif
