#pragma once

// DictLock: the lock file beside a dictionary ("<path>.lock") that lets one
// program at a time read, change and save it.
//
// A writer holds the lock for one read-change-save, well under a second even
// for a large dictionary, so a second program simply waits its turn: only a
// lock that stays taken for the whole wait is reported. A lock left behind by
// a program that died is taken over at once (its process is gone), or, when
// its owner cannot be asked (another host on a shared folder), once it is old.
//
// Every writer of a dictionary takes this one lock, and every save goes
// through a new copy beside the file: a folder that refuses the lock file
// refuses the copy too, so there the change is refused before anything is
// read or written, and the dictionary can only be read.
//
// How the wait looks is not the store's business: a program with windows
// installs a LockWaiter that keeps them painting and lets the user give up;
// without one the calling thread sleeps between tries.

#include "StoreError.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QDeadlineTimer;
class QLockFile;

/// Waits for another program's lock to come free (see DictLock::setWaiter).
class LockWaiter
{
  public:
    enum class Outcome { Locked, TimedOut, Cancelled };
    virtual ~LockWaiter() = default;

    /// Calls \a tryLock now and then until it returns true (Locked), until
    /// \a deadline passes (TimedOut), or until the user gives up
    /// (Cancelled). Called only once a first try has failed; never throws.
    virtual Outcome wait(const QString &dictPath, const std::function<bool()> &tryLock,
                         const QDeadlineTimer &deadline) = 0;
};

/// The user gave up waiting for another program's lock: nothing was
/// changed. Not worth an error box; the caller keeps what the user typed.
class LockWaitCancelled : public StoreError
{
  public:
    explicit LockWaitCancelled(failure::WaitCancelled facts) : StoreError(std::move(facts)) {}
};

/// Holds the lock for a dictionary for as long as it lives.
///
/// With the empty path (no dictionary open), or when the dictionary's folder
/// does not exist, the guard does nothing, so that the load that follows
/// fails with its usual message. A folder that exists but refuses the lock
/// file is refused with a message naming it; any other failure to make the
/// lock file (a full disk, a quota, an I/O error) with one saying what the
/// system said.
///
/// Once the lock is held, the temporary copies that saves killed half way
/// left beside the dictionary are removed (see removeLeftoverCopies).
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
    /// A lock file that names no owner (its program died before writing its
    /// name) is taken over once it is this old.
    static constexpr std::chrono::milliseconds kHalfWrittenAfter{2000};

    /// Takes the lock for \a dictPath, waiting up to waitLimit(). Throws
    /// StoreError naming the dictionary when the lock stays taken, naming
    /// the folder when no lock file can be made there, and
    /// LockWaitCancelled when the user gave up the wait.
    explicit DictLock(const QString &dictPath);
    ~DictLock();

    DictLock(const DictLock &) = delete;
    DictLock &operator=(const DictLock &) = delete;

    /// The lock file's path for \a dictPath.
    static QString lockPathFor(const QString &dictPath);

    /// The wait of the one-argument constructor: kDefaultWait unless a
    /// ScopedWait is alive.
    static std::chrono::milliseconds waitLimit() noexcept;

    /// Makes \a waiter (not owned; null for none) wait for every lock that
    /// another program holds, and returns the one it replaces. For the
    /// program's one GUI thread.
    static LockWaiter *setWaiter(LockWaiter *waiter) noexcept;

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

    /// A test seam. While one lives, no lock file can be made: every lock
    /// fails as if the system had answered \a error (an errno name) when
    /// the file was made, as a full disk (ENOSPC), a used-up quota (EDQUOT),
    /// a failing disk (EIO) or a folder that refuses new files (EACCES,
    /// EROFS) would. Not for use across threads.
    class InjectedFault
    {
      public:
        explicit InjectedFault(int error);
        ~InjectedFault();
        InjectedFault(const InjectedFault &) = delete;
        InjectedFault &operator=(const InjectedFault &) = delete;

        /// How many tries met the fault.
        int fired() const noexcept { return fired_; }

      private:
        friend class DictLock;
        int error_;
        int fired_ = 0;
        InjectedFault *previous_;
    };

  private:
    std::unique_ptr<QLockFile> lock_;
};
