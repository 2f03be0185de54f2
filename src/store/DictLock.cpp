// DictLock: taking the lock beside a dictionary, waiting for it with random
// retries (or through the program's LockWaiter), taking over the lock of a
// program that died holding it, and refusing a folder that takes no lock.
#include "DictLock.h"

#include "FileSystem.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace
{

std::chrono::milliseconds currentWait = DictLock::kDefaultWait;
LockWaiter *currentWaiter = nullptr;
DictLock::InjectedFault *currentFault = nullptr;

// Short and a little random, so that two programs taking turns both get
// theirs: QLockFile's own wait doubles its pauses up to seconds, and a program
// adding word after word would keep taking the lock back in the meantime.
qint64 nextPauseMs()
{
    return 5 + QRandomGenerator::global()->bounded(20u);
}

// The wait of a program without windows: the thread sleeps between tries.
LockWaiter::Outcome sleepUntilLocked(const std::function<bool()> &tryLock,
                                     const QDeadlineTimer &deadline)
{
    while (!tryLock()) {
        if (deadline.hasExpired())
            return LockWaiter::Outcome::TimedOut;
        QThread::msleep(ulong(std::min(nextPauseMs(), deadline.remainingTime())));
    }
    return LockWaiter::Outcome::Locked;
}

// A program killed between creating its lock file and writing its name into
// it leaves a lock whose owner nobody can ask about; only age would make it
// stale, and the next writer would give up before that. The owner writes its
// name at once, so such a file that has stood a moment is a dead one's.
bool isHalfWrittenLock(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock.getLockInfo(&pid, &host, &app))
        return false;
    const QFileInfo file(lock.fileName());
    if (!file.exists())
        return false;
    const qint64 age = file.lastModified().msecsTo(QDateTime::currentDateTime());
    return std::abs(age) > DictLock::kHalfWrittenAfter.count();
}

// A lock whose owner ran on this machine, which Qt takes for live because a
// running program of the owner's name has its process id: Windows gives a
// dead program's id to the next program soon (Wine at once), and the next
// copy of this program or of a writer beside it has the same name, so the
// lock would stand until it is old, longer than anyone waits. Where a held
// lock file cannot be removed, one that can has no owner left. The machine
// is named as Qt names it in the file (on Windows not the host name).
bool isOwnerlessLockOfThisHost(const QLockFile &lock)
{
    if (!filesys::heldLockFileRefusesRemoval())
        return false;
    qint64 pid = 0;
    QString host;
    QString app;
    return lock.getLockInfo(&pid, &host, &app) && !host.isEmpty() &&
           host.compare(filesys::lockFileHostName(), Qt::CaseInsensitive) == 0;
}

// Qt guards its own removal of a stale lock with a second lock file beside
// it (".rmlock"). A program killed while it held that one leaves it, and by
// the same reuse of process ids it may never look stale to Qt again. Where a
// held lock file cannot be removed, the holder of the dictionary's lock
// removes it: one that is still held stays.
void removeLeftoverRemovalLock(const QString &lockPath)
{
    if (!filesys::heldLockFileRefusesRemoval())
        return;
    const QString removalLock = lockPath + QStringLiteral(".rmlock");
    if (QFileInfo::exists(removalLock))
        QFile::remove(removalLock);
}

} // namespace

QString DictLock::lockPathFor(const QString &dictPath)
{
    // Beside the file a save replaces: a copy that opened the dictionary
    // through a link and one that opened it by its own path write one file,
    // and take one lock.
    return endOfLinks(dictPath) + QStringLiteral(".lock");
}

std::chrono::milliseconds DictLock::waitLimit() noexcept
{
    return currentWait;
}

LockWaiter *DictLock::setWaiter(LockWaiter *waiter) noexcept
{
    return std::exchange(currentWaiter, waiter);
}

DictLock::ScopedWait::ScopedWait(std::chrono::milliseconds wait) noexcept : previous_(currentWait)
{
    currentWait = wait;
}

DictLock::ScopedWait::~ScopedWait()
{
    currentWait = previous_;
}

DictLock::DictLock(const QString &dictPath)
{
    if (dictPath.isEmpty())
        return;

    // The lock file is the first thing written beside a dictionary: under
    // a file size limit its write must fail, not end the program.
    filesys::keepRunningPastFileSizeLimit();
    auto lock = std::make_unique<QLockFile>(lockPathFor(dictPath));
    lock->setStaleLockTime(int(kStaleAfter.count()));
    bool noLockFile = false;
    // Why, when the system said (0: find out).
    int lockError = 0;
    // Each try also takes over a lock whose owner is gone. A lock file that
    // cannot be made at all ends the wait: no wait would change that.
    const auto tryLock = [&] {
        if (currentFault) {
            ++currentFault->fired_;
            noLockFile = true;
            lockError = currentFault->error_;
            return true;
        }
        if (lock->tryLock(0))
            return true;
        noLockFile = lock->error() != QLockFile::LockFailedError;
        // Qt tells a folder that refuses the file (no permission, a
        // read-only disk) from every other failure, but names none of those.
        if (lock->error() == QLockFile::PermissionError)
            lockError = EACCES;
        if (!noLockFile && (isHalfWrittenLock(*lock) || isOwnerlessLockOfThisHost(*lock))) {
            // Removal takes the native lock of the file first, so it fails
            // while a live owner holds it.
            if (lock->removeStaleLockFile() && lock->tryLock(0))
                return true;
        }
        return noLockFile;
    };
    if (!tryLock()) {
        const QDeadlineTimer deadline(waitLimit());
        const LockWaiter::Outcome outcome = currentWaiter
                                                ? currentWaiter->wait(dictPath, tryLock, deadline)
                                                : sleepUntilLocked(tryLock, deadline);
        if (outcome == LockWaiter::Outcome::Cancelled)
            throw LockWaitCancelled(failure::WaitCancelled{dictPath});
        if (outcome == LockWaiter::Outcome::TimedOut)
            throw StoreError(failure::LockTaken{dictPath, lockPathFor(dictPath)});
    }
    if (noLockFile) {
        // In a missing folder there is nothing to change: the load reports.
        const QString folder = QFileInfo(lockPathFor(dictPath)).absolutePath();
        if (!QFileInfo(folder).isDir())
            return;
        // A full disk, a used-up quota or a failing one refuses the lock
        // file too; it is told as what it is, not as a folder that refuses.
        if (lockError == 0)
            lockError = probeNewFileBeside(lockPathFor(dictPath));
        if (!filesys::isFolderRefusal(lockError)) {
            throw StoreError(failure::DiskRefusedLock{dictPath, lockPathFor(dictPath), lockError});
        }
        throw StoreError(failure::FolderTakesNoLock{dictPath, folder});
    }
    lock_ = std::move(lock);
    removeLeftoverRemovalLock(lockPathFor(dictPath));
    // Copies are made only under this lock: any still there belong to a save
    // that was killed, and would otherwise pile up.
    removeLeftoverCopies(dictPath);
}

DictLock::InjectedFault::InjectedFault(int error) : error_(error), previous_(currentFault)
{
    currentFault = this;
}

DictLock::InjectedFault::~InjectedFault()
{
    currentFault = previous_;
}

DictLock::~DictLock()
{
    if (lock_)
        lock_->unlock();
}
