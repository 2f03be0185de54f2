/*
 * Checks that a LineList save which cannot go through reports the path and leaves the disk as it
 * was, and that one which succeeds keeps links and permissions. Each test works in its own
 * temporary folder and compares bytes and listings after the save. The obstacles are real ones (a
 * missing folder, a folder in the file's place, read-only modes), so tests that rely on
 * permissions first probe whether these bind the current process and skip if they do not.
 */
#include "store/LineList.h"
#include "store/StoreError.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using storetest::readFile;
using storetest::writeFile;

namespace
{

// The length is given because the text contains a NUL. It counts to 32: 25 bytes up to and
// including the NUL, then 7 more. Mixed line ends and an unfinished last line make any rewriting
// of the old content visible.
const QByteArray kOldBytes("old=1\r\nkeep\rthese\nbytes=\0exactly", 32);

LineList newContents()
{
    LineList list;
    list.setText("new=2\r\n");
    return list;
}

// Asks for hidden and system entries too, so whatever a save leaves behind under such a name makes
// the expected list differ.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

/// Expects a save to \a path to fail with "Cannot create file <path>".
void expectCannotCreate(const QString &path)
{
    try {
        newContents().saveToFile(path);
        ADD_FAILURE() << "saving to " << path.toStdString() << " succeeded";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.message(), "Cannot create file " + path);
    }
}

/// Whether this process can create a file in \a folder despite its permissions
/// (true when running as root, where permissions do not stop writes).
bool canCreateIn(const QString &folder)
{
    // Really creates a file, since mode bits alone do not tell what root may do. It is removed
    // again, so later listings of the folder are not affected.
    QFile probe(QDir(folder).filePath("probe.tmp"));
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

/// Whether this process can open \a path for writing despite its permissions;
/// the file is not truncated.
bool canWriteTo(const QString &path)
{
    // Only for files that exist: opening with ReadWrite would create a missing one.
    QFile probe(path);
    const bool ok = probe.open(QIODevice::ReadWrite);
    probe.close();
    return ok;
}

// Without write permission on a folder, a POSIX system lets its owner change existing files in it
// but not add, rename or delete any.
constexpr QFileDevice::Permissions kReadOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kFullFolder =
    kReadOnlyFolder | QFileDevice::WriteOwner | QFileDevice::WriteUser;

} // namespace

TEST(LineListSave, MissingFolderFailsAndCreatesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.filePath("nosuch")).filePath("main.dic");
    expectCannotCreate(path);
    // Checked apart from the message, as a save could create the folder and still fail afterwards.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nosuch")));
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty()) << entriesOf(dir.path()).join(", ").toStdString();
}

TEST(LineListSave, PathNamingAFolderFailsAndLeavesTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("sub.dic");
    ASSERT_TRUE(QDir().mkdir(folder));
    expectCannotCreate(folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"sub.dic"});
    EXPECT_TRUE(entriesOf(folder).isEmpty());
}

// The file itself stays writable and only its folder is locked, so a save that fell back to
// overwriting in place would succeed here and be caught.
TEST(LineListSave, UnwritableFolderKeepsTheOldBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = QDir(folder).filePath("main.dic");
    writeFile(path, kOldBytes);
    ASSERT_TRUE(QFile::setPermissions(folder, kReadOnlyFolder));
    // Unlocks the folder on each way out from here on, including the skip and a failed
    // expectation. Being declared after dir, it is destroyed first, so QTemporaryDir can then
    // delete the contents.
    struct Restore {
        QString folder;
        ~Restore() { QFile::setPermissions(folder, kFullFolder); }
    } restore{folder};

    // Has to run after the folder is locked, or it would report that files can be created for each
    // user.
    if (canCreateIn(folder))
        GTEST_SKIP() << "this process writes into read-only folders (running as root?)";

    try {
        newContents().saveToFile(path);
        ADD_FAILURE() << "save into a read-only folder succeeded";
    } catch (const StoreError &e) {
        // Replacing the file needs a new file beside it, which the folder refuses.
        EXPECT_EQ(e.message(), "Cannot create file " + path);
    }
    EXPECT_EQ(readFile(path), kOldBytes);
    EXPECT_EQ(entriesOf(folder), QStringList{"main.dic"});
}

TEST(LineListSave, ReadOnlyFileKeepsTheOldBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("main.dic");
    writeFile(path, kOldBytes);
    // Mode 0440 on Unix. The folder stays writable, so a new file could be made and renamed into
    // place; the refusal must come from the state of the file itself.
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));

    if (canWriteTo(path))
        GTEST_SKIP() << "this process writes to read-only files (running as root?)";

    try {
        newContents().saveToFile(path);
        ADD_FAILURE() << "save over a read-only file succeeded";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.message(), "Cannot create file " + path);
    }
    EXPECT_EQ(readFile(path), kOldBytes);
    // A save that lifted the read-only mode to get its way, and then failed, would show here.
    EXPECT_EQ(QFile::permissions(path), readOnly);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"main.dic"});
}

TEST(LineListSave, DictionaryReachedThroughALinkStaysALink)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "QFile::link makes shortcuts here, not symbolic links";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkdir(dir.filePath("real")));
    const QString target = dir.filePath("real/main.dic");
    writeFile(target, kOldBytes);

    struct LinkCase {
        const char *name;
        QString linkPath;
        QString linkTarget; // as stored in the link
    };
    // Both links lead to the same file, one by its full path and one by a path counted from the
    // link's own folder.
    const LinkCase cases[] = {
        {"absolute", dir.filePath("abs.dic"), target},
        {"relative", dir.filePath("rel.dic"), "real/main.dic"},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::link(c.linkTarget, c.linkPath));
        ASSERT_TRUE(QFileInfo(c.linkPath).isSymLink());

        LineList list;
        // Each round writes its own text, so the check of the target cannot succeed on the
        // previous round's bytes.
        list.setText(QByteArray("via=") + c.name + "\r\n");
        list.saveToFile(c.linkPath);

        const QFileInfo link(c.linkPath);
        EXPECT_TRUE(link.isSymLink()) << "the save replaced the link with a plain file";
        EXPECT_EQ(link.symLinkTarget(), QFileInfo(target).absoluteFilePath());
        EXPECT_EQ(readFile(target), QByteArray("via=") + c.name + "\r\n");
    }
    // The links and the folder are all that may remain at the top, so a temporary file made beside
    // the link is noticed; the next line checks beside the target.
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"abs.dic", "real", "rel.dic"}));
    EXPECT_EQ(entriesOf(dir.filePath("real")), QStringList{"main.dic"});
}

TEST(LineListSave, FileKeepsItsPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    using P = QFileDevice;
    // Modes 0600, 0664, 0640 and 0666 on Unix, chosen on both sides of the 0644 a new file
    // commonly gets: a save may neither widen nor narrow them.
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
        const QString path = dir.filePath(QString("f%1.dic").arg(n++));
        writeFile(path, kOldBytes);
        ASSERT_TRUE(QFile::setPermissions(path, perms));
        // The comparison is with what the system reports before the save, not with perms, as a
        // platform may not store each flag.
        const QFileDevice::Permissions before = QFile::permissions(path);
        newContents().saveToFile(path);
        EXPECT_EQ(readFile(path), QByteArray("new=2\r\n"));
        EXPECT_EQ(QFile::permissions(path), before) << "case " << n - 1;
    }
}
