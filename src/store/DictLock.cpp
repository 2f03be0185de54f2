#include "DictLock.h"

#include "StoreError.h"

#include <QDir>
#include <QLockFile>

QString DictLock::lockPathFor(const QString &dictPath)
{
    return dictPath + QStringLiteral(".lock");
}

DictLock::DictLock(const QString &dictPath, std::chrono::milliseconds wait)
{
    if (dictPath.isEmpty())
        return;

    auto lock = std::make_unique<QLockFile>(lockPathFor(dictPath));
    lock->setStaleLockTime(int(kStaleAfter.count()));
    if (lock->tryLock(int(wait.count()))) {
        lock_ = std::move(lock);
        return;
    }

    // When no file can be created beside the dictionary (a read-only or
    // missing folder), no program can save it there either, so there is no
    // write to lose: go on unlocked and let the load or the save report the
    // failure in its own words.
    if (lock->error() != QLockFile::LockFailedError)
        return;

    throw StoreError(QStringLiteral("Словарь «%1» сейчас изменяет другая программа "
                                    "(занят файл блокировки «%2»). Повторите попытку позже.")
                         .arg(QDir::toNativeSeparators(dictPath),
                              QDir::toNativeSeparators(lockPathFor(dictPath))));
}

DictLock::~DictLock()
{
    if (lock_)
        lock_->unlock();
}
