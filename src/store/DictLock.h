#pragma once

// DictLock: the lock file beside a dictionary ("<path>.lock") that lets one
// program at a time read, change and save it.
//
// A writer holds the lock for one read-change-save, well under a second even
// for a large dictionary, so a second program simply waits its turn: only a
// lock that stays taken for the whole wait is reported. A lock left behind by
// a program that died is taken over at once (its process is gone), or, when
// its owner cannot be asked (another host on a shared folder), once it is old.
// In a folder that takes no new files, where the lock file cannot be made
// and a save rewrites the dictionary in place, the lock is taken on the
// dictionary file itself instead.

#include <QString>

#include <chrono>
#include <memory>

class QDeadlineTimer;
class QLockFile;
namespace filesys
{
class File;
}

/// Holds the lock for a dictionary for as long as it lives.
///
/// With the empty path (no dictionary open) the guard does nothing, so that
/// the load that follows fails with its usual message. When no file can be
/// created beside the dictionary (a folder that refuses new files), a save
/// can only rewrite the file in place: the programs then take turns on a
/// lock of the file itself, and when there is no file, or the system has no
/// such locks, the guard does nothing and the load or the save reports.
class DictLock
{
  public:
    /// How long to wait for another program to finish its write before
    /// saying that the dictionary is busy.
    static constexpr std::chrono::milliseconds kDefaultWait{20000};
    /// A lock older than this is taken to be left behind by a dead program
    /// even when its owner cannot be checked (another host on a shared
    /// folder). Well above the longest load and save of a large dictionary.
    static constexpr std::chrono::milliseconds kStaleAfter{30000};

    /// Takes the lock for \a dictPath, waiting up to waitLimit(). Throws
    /// StoreError naming the dictionary when the lock stays taken.
    explicit DictLock(const QString &dictPath);
    /// The same with an explicit wait.
    DictLock(const QString &dictPath, std::chrono::milliseconds wait);
    ~DictLock();

    DictLock(const DictLock &) = delete;
    DictLock &operator=(const DictLock &) = delete;

    /// The lock file's path for \a dictPath.
    static QString lockPathFor(const QString &dictPath);

    /// The wait of the one-argument constructor: kDefaultWait unless a
    /// ScopedWait is alive.
    static std::chrono::milliseconds waitLimit() noexcept;

    /// Shortens (or lengthens) the wait while it lives, so that a test that
    /// holds a lock itself meets the refusal without sitting out the full
    /// wait. Not for use across threads.
    class ScopedWait
    {
      public:
        explicit ScopedWait(std::chrono::milliseconds wait) noexcept;
        ~ScopedWait();
        ScopedWait(const ScopedWait &) = delete;
        ScopedWait &operator=(const ScopedWait &) = delete;

      private:
        std::chrono::milliseconds previous_;
    };

  private:
    void lockTheFileItself(const QString &dictPath, const QDeadlineTimer &deadline);

    std::unique_ptr<QLockFile> lock_;
    // Held instead of lock_ where no lock file can be created.
    std::unique_ptr<filesys::File> fileLock_;
};
