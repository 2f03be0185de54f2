#pragma once

#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

/// Holds the lock file beside a dictionary (its path with ".lock" appended)
/// for as long as it lives, so that two programs never read, change and save
/// the same dictionary at once and lose each other's writes.
///
/// A lock left behind by a program that died is taken over. With the empty
/// path (no dictionary open) the guard does nothing, so that the load that
/// follows fails with its usual message.
class DictLock
{
  public:
    /// How long to wait for another program to finish its write.
    static constexpr std::chrono::milliseconds kDefaultWait{2000};
    /// A lock older than this is taken to be left behind by a dead program
    /// even when its owner cannot be checked (another host on a shared
    /// folder). Well above the longest load and save of a large dictionary.
    static constexpr std::chrono::milliseconds kStaleAfter{30000};

    /// Takes the lock for \a dictPath, waiting up to \a wait. Throws
    /// StoreError naming the dictionary when the lock cannot be had.
    explicit DictLock(const QString &dictPath, std::chrono::milliseconds wait = kDefaultWait);
    ~DictLock();

    DictLock(const DictLock &) = delete;
    DictLock &operator=(const DictLock &) = delete;

    /// The lock file's path for \a dictPath.
    static QString lockPathFor(const QString &dictPath);

  private:
    std::unique_ptr<QLockFile> lock_;
};
