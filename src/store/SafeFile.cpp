// SafeFile: the steps of a safe replace, each checked, with the fault seam
// that tests drive them through, and the sweep of a killed save's copies.
#include "SafeFile.h"

#include "FileSystem.h"
#include "StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{

FileReplace::InjectedFault *g_fault = nullptr;

StoreError cannotOpen(const QString &path)
{
    return StoreError(failure::CannotOpen{path});
}

StoreError cannotCreate(const QString &path)
{
    return StoreError(failure::CannotCreate{path});
}

// The failures of a file call that are the disk's, not the path's.
bool isDiskFailure(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC || error == EIO || error == EFBIG;
}

StoreError writeError()
{
    return StoreError(failure::WriteFailed{});
}

// Another program holds the file open and will not let it be replaced (an
// editor, a virus scanner, a backup), for longer than the save waits.
StoreError heldOpen(const QString &path)
{
    return StoreError(failure::HeldOpen{path, filesys::programsHolding(path)});
}

StoreError tooLarge(const QString &path, qsizetype limit)
{
    return StoreError(failure::FileTooLarge{path, qint64(limit)});
}

} // namespace

// The file that a save to \a path replaces: a symbolic link is followed to
// its end (even a dangling one), so that the link itself stays in place.
QString endOfLinks(const QString &path)
{
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
    }
    return target;
}

namespace
{

// The name of a temporary copy of \a fileName: the only names this program
// gives the copies it makes beside a dictionary.
QString copyNameFor(const QString &fileName)
{
    return QStringLiteral("%1.%2.tmp")
        .arg(fileName)
        .arg(QRandomGenerator::global()->bounded(0x1000000), 6, 16, QLatin1Char('0'));
}

} // namespace

QByteArray readWholeFile(const QString &path, qsizetype limit)
{
    // A dictionary is read before anything is written beside it (the lock
    // file too), so the program is kept alive past a file size limit here.
    filesys::keepRunningPastFileSizeLimit();
    QFile file;
    if (path.isEmpty() || filesys::openRegularForReading(path, file) != 0)
        throw cannotOpen(path);
    const qint64 expected = file.size();
    if (expected > limit)
        throw tooLarge(path, limit);
    QByteArray bytes;
    if (expected > 0) {
        bytes.resize(qsizetype(expected));
        bytes.truncate(qsizetype(filesys::readFromStart(file, bytes.data(), expected)));
    }
    // Whatever the size said, read to the end (a file that grew meanwhile),
    // but never past the limit.
    char more[1 << 16];
    for (;;) {
        const qint64 n = file.read(more, qint64(sizeof more));
        if (n < 0)
            throw cannotOpen(path);
        if (n == 0)
            break;
        if (n > limit - bytes.size())
            throw tooLarge(path, limit);
        bytes.append(more, qsizetype(n));
    }
    return bytes;
}

FileReplace::InjectedFault::InjectedFault(Step step, qint64 atByte, int error)
    : step_(step), atByte_(atByte), error_(error), previous_(g_fault)
{
    g_fault = this;
}

FileReplace::InjectedFault::InjectedFault(Step step, qint64 atByte, std::function<void()> reached)
    : step_(step), atByte_(atByte), error_(0), reached_(std::move(reached)), previous_(g_fault)
{
    g_fault = this;
}

FileReplace::InjectedFault::~InjectedFault()
{
    g_fault = previous_;
}

FileReplace::InjectedFault *FileReplace::faultAt(Step step)
{
    for (InjectedFault *f = g_fault; f; f = f->previous_) {
        if (f->step_ == step)
            return f;
    }
    return nullptr;
}

int FileReplace::injected(Step step)
{
    InjectedFault *f = faultAt(step);
    if (!f)
        return 0;
    ++f->fired_;
    if (f->reached_)
        f->reached_();
    return f->error_;
}

FileReplace::FileReplace(const QString &path) : file_(std::make_unique<filesys::File>())
{
    filesys::keepRunningPastFileSizeLimit();
    if (path.isEmpty())
        throw cannotCreate(path);
    target_ = endOfLinks(path);
    const filesys::FileFacts old = filesys::factsOf(target_);
    // A file this process may not write is not replaced behind its back.
    if (old.exists && (!old.regular || !old.writable))
        throw cannotCreate(path);

    const QFileInfo info(target_);
    const QString folder = info.absolutePath();
    int error = injected(Step::Create);
    for (int attempt = 0; error == 0 && attempt < 100; ++attempt) {
        temp_ = QDir(folder).filePath(copyNameFor(info.fileName()));
        // Readable by this user alone until it has the old file's mode; a
        // new file gets the usual mode for new files.
        error = filesys::createNew(temp_, *file_, old.exists ? 0600 : 0666);
        if (error != EEXIST)
            break;
    }
    if (error == 0) {
        file_->writeBehind();
        if (!old.exists || file_->copyOwnerAndMode(old) == 0)
            return;
        abandon();
        throw cannotCreate(path);
    }
    temp_.clear();

    // A path that leads nowhere keeps the plain message; a disk that is full
    // or failing is named, as the user can do something about it.
    if (isDiskFailure(error)) {
        throw StoreError(failure::DiskRefusedCopy{path, error});
    }
    if (!filesys::isFolderRefusal(error))
        throw cannotCreate(path);
    // Rewriting the file in place would leave it mixed after a kill or a
    // failing disk: the save is refused, and the file keeps its old bytes.
    throw StoreError(failure::FolderTakesNoCopy{path, folder});
}

FileReplace::~FileReplace()
{
    if (!done_)
        abandon();
}

void FileReplace::write(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    if (InjectedFault *f = faultAt(Step::Write);
        f && f->atByte_ >= written_ && f->atByte_ < written_ + size) {
        const qint64 before = f->atByte_ - written_;
        if (before > 0 && file_->write(data, before) != 0)
            fail();
        written_ += before;
        data += before;
        size -= before;
        if (injected(Step::Write) != 0)
            fail();
    }
    if (file_->write(data, size) != 0)
        fail();
    written_ += size;
    sinceWrite_.start();
}

void FileReplace::waitOutTimeGrain() const
{
    // Without the wait, a save that its sync no longer holds up (a big one
    // is written behind) stands renamed within the grain of its last write,
    // and the next change reads the whole file back to be sure that no one
    // wrote it since. A short wait on a fine grain costs less than that
    // read; a coarse one (FAT's two seconds) would cost more.
    constexpr qint64 kWorthWaiting = qint64(32) << 20;
    constexpr qint64 kLongestWaitMs = 50;
    if (written_ < kWorthWaiting || !sinceWrite_.isValid())
        return;
    const qint64 grain = filesys::writeTimeGrainMs(temp_);
    if (grain > kLongestWaitMs)
        return;
    // A millisecond more: a stamp keeps its times in whole milliseconds.
    const qint64 left = grain + 1 - sinceWrite_.elapsed();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

void FileReplace::commit()
{
    int error = injected(Step::Sync);
    if (error == 0)
        error = file_->sync();
    if (error != 0 && !filesys::isSyncUnsupported(error))
        fail();
    error = file_->close();
    if (error == 0)
        error = injected(Step::Close);
    if (error != 0)
        fail();
    waitOutTimeGrain();
    error = injected(Step::Rename);
    if (error == 0)
        error = filesys::rename(temp_, target_);
    if (error == EBUSY) {
        abandon();
        throw heldOpen(target_);
    }
    if (error != 0)
        fail();
    temp_.clear();
    // From here the new file stands: a caller that took this for a failure
    // would show and undo from a file that no longer exists. A folder that
    // cannot be synced means only that it may not survive a power cut, which
    // the user must learn.
    done_ = true;
    error = injected(Step::SyncFolder);
    if (error == 0)
        error = filesys::syncFolder(QFileInfo(target_).absolutePath());
    if (error != 0)
        throw StoreError(
            failure::WrittenUnconfirmed{target_, failure::WrittenUnconfirmed::What::File, {}});
}

void FileReplace::fail()
{
    abandon();
    throw writeError();
}

void FileReplace::abandon() noexcept
{
    done_ = true;
    file_->close();
    if (!temp_.isEmpty())
        filesys::remove(temp_);
    temp_.clear();
}

int probeNewFileBeside(const QString &path)
{
    filesys::keepRunningPastFileSizeLimit();
    const QFileInfo info(endOfLinks(path));
    int error = FileReplace::injected(FileReplace::Step::Create);
    QString probe;
    filesys::File file;
    for (int attempt = 0; error == 0 && attempt < 100; ++attempt) {
        probe = info.absoluteDir().filePath(copyNameFor(info.fileName()));
        error = filesys::createNew(probe, file, 0600);
        if (error != EEXIST)
            break;
    }
    if (error != 0)
        return error;
    // About what a lock file holds: the first block of a new file is what a
    // full disk or a used-up quota refuses.
    const QByteArray bytes(512, 'l');
    error = FileReplace::injected(FileReplace::Step::Write);
    if (error == 0)
        error = file.write(bytes.constData(), bytes.size());
    const int closed = file.close();
    if (error == 0)
        error = closed;
    filesys::remove(probe);
    return error;
}

int removeLeftoverCopies(const QString &path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo target(endOfLinks(path));
    const QDir folder = target.absoluteDir();
    // Exactly the names FileReplace gives: anything else in the folder, even
    // a near namesake, is the user's.
    const QRegularExpression copyName(QStringLiteral("\\A%1\\.[0-9a-f]{6}\\.tmp\\z")
                                          .arg(QRegularExpression::escape(target.fileName())));
    int removed = 0;
    const QStringList candidates =
        folder.entryList({target.fileName() + QStringLiteral(".??????.tmp")},
                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : candidates) {
        if (!copyName.match(name).hasMatch())
            continue;
        const QString copy = folder.filePath(name);
        // A regular file only: a link of that name points somewhere else.
        if (!filesys::factsOf(copy).regular || QFileInfo(copy).isSymLink())
            continue;
        if (filesys::remove(copy) == 0)
            ++removed;
    }
    return removed;
}
