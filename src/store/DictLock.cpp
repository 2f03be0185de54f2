// DictLock: taking the lock beside a dictionary, waiting for it with random
// retries, and taking over the lock of a program that died holding it.
#include "DictLock.h"

#include "StoreError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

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
        // When no file can be created beside the dictionary (a read-only or
        // missing folder), no program can save it there either, so there is
        // no write to lose: go on unlocked and let the load or the save
        // report the failure in its own words.
        if (lock->error() != QLockFile::LockFailedError)
            return;
        if (deadline.hasExpired()) {
            throw StoreError(QStringLiteral("Словарь «%1» сейчас изменяет другая программа "
                                            "(занят файл блокировки «%2»). Повторите попытку "
                                            "позже.")
                                 .arg(QDir::toNativeSeparators(dictPath),
                                      QDir::toNativeSeparators(lockPathFor(dictPath))));
        }
        QThread::msleep(ulong(std::min(nextPauseMs(), deadline.remainingTime())));
    }
    lock_ = std::move(lock);
}

DictLock::~DictLock()
{
    if (lock_)
        lock_->unlock();
}
