// DictLock: taking the lock beside a dictionary, waiting for it with random
// retries, taking over the lock of a program that died holding it, and the
// lock on the file itself where no lock file can be made.
#include "DictLock.h"

#include "FileSystem.h"
#include "StoreError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>

namespace
{

std::chrono::milliseconds currentWait = DictLock::kDefaultWait;

// Short and a little random, so that two programs taking turns both get
// theirs: QLockFile's own wait doubles its pauses up to seconds, and a program
// adding word after word would keep taking the lock back in the meantime.
qint64 nextPauseMs()
{
    return 5 + QRandomGenerator::global()->bounded(20u);
}

StoreError busy(const QString &dictPath, const QString &held)
{
    return StoreError(QStringLiteral("Словарь «%1» сейчас изменяет другая программа (%2). "
                                     "Повторите попытку позже.")
                          .arg(QDir::toNativeSeparators(dictPath), held));
}

void pause(const QDeadlineTimer &deadline)
{
    QThread::msleep(ulong(std::min(nextPauseMs(), deadline.remainingTime())));
}

} // namespace

QString DictLock::lockPathFor(const QString &dictPath)
{
    return dictPath + QStringLiteral(".lock");
}

std::chrono::milliseconds DictLock::waitLimit() noexcept
{
    return currentWait;
}

DictLock::ScopedWait::ScopedWait(std::chrono::milliseconds wait) noexcept : previous_(currentWait)
{
    currentWait = wait;
}

DictLock::ScopedWait::~ScopedWait()
{
    currentWait = previous_;
}

DictLock::DictLock(const QString &dictPath) : DictLock(dictPath, waitLimit()) {}

DictLock::DictLock(const QString &dictPath, std::chrono::milliseconds wait)
{
    if (dictPath.isEmpty())
        return;

    auto lock = std::make_unique<QLockFile>(lockPathFor(dictPath));
    lock->setStaleLockTime(int(kStaleAfter.count()));
    const QDeadlineTimer deadline(wait);
    // Each try also takes over a lock whose owner is gone.
    while (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) {
            lockTheFileItself(dictPath, deadline);
            return;
        }
        if (deadline.hasExpired()) {
            throw busy(dictPath, QStringLiteral("занят файл блокировки «%1»")
                                     .arg(QDir::toNativeSeparators(lockPathFor(dictPath))));
        }
        pause(deadline);
    }
    lock_ = std::move(lock);
}

void DictLock::lockTheFileItself(const QString &dictPath, const QDeadlineTimer &deadline)
{
    // No lock file can stand beside the dictionary, yet a save may still
    // rewrite the file in place (see FileReplace): two programs doing so at
    // once would each write over the other's change. Without a file (or in
    // a missing folder) there is nothing to rewrite, and the load reports.
    auto file = std::make_unique<filesys::File>();
    if (filesys::openForLocking(dictPath, *file) != 0)
        return;
    for (;;) {
        const int error = file->tryLockExclusive();
        if (error == 0)
            break;
        if (error != EWOULDBLOCK)
            return; // the system keeps no such locks here
        if (deadline.hasExpired())
            throw busy(dictPath, QStringLiteral("занят сам файл словаря"));
        pause(deadline);
    }
    fileLock_ = std::move(file);
}

DictLock::~DictLock()
{
    if (lock_)
        lock_->unlock();
}
