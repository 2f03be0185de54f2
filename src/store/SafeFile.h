#pragma once

// SafeFile: reading a whole dictionary file, refusing what is no regular
// file, and replacing one so that the old bytes stay until the new ones are
// complete and durable (FileReplace), with a fault seam for tests that play
// a full disk or a failing sync, and the sweep of temporary copies that a
// killed save left behind.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cerrno>
#include <functional>
#include <memory>

class StoreError;

namespace filesys
{
class File;
}

/// Reads the whole of the regular file at \a path, refusing any other kind
/// (a folder, a FIFO, a device) without waiting on it. Throws
/// StoreError("Cannot open file <path>") when the file cannot be read, and a
/// StoreError saying that the file is too large, with the limit, as soon as
/// more than \a limit bytes turn up.
QByteArray readWholeFile(const QString &path, qsizetype limit);

/// Replaces the file at \a path with new contents such that the file on disk
/// is at every moment the complete old contents or the complete new ones, and
/// commit() returns only once the new ones are complete and durable.
///
/// Calling sequence, modelled on a lock file's:
///
///     FileReplace out(path);       // throws "Cannot create file <path>"
///     out.write(data, size);       // as often as needed; throws "Stream write error"
///     out.commit();                // throws "Stream write error", or
///                                  // WrittenUnconfirmed once the new file stands
///
/// The bytes go to a temporary file beside the old one (beside its target
/// when \a path is a symbolic link, which so stays a link), written through
/// to the system with every result checked, then given the old file's mode
/// (and owner and group where the system allows), synced, closed, renamed
/// over the old file, and the folder synced. A failure at any step removes
/// the temporary file and leaves the old file byte for byte; so does a
/// FileReplace destroyed before commit().
///
/// Once the rename is done the new contents are the file, whatever follows:
/// a folder that then fails to sync is no failure of the save but a doubt
/// about its durability, thrown as StoreError of kind WrittenUnconfirmed, for
/// the caller to take as done and to warn about.
///
/// A big file is renamed into place only once the grain of its file system's
/// times (filesys::writeTimeGrainMs) has passed since its last write, where
/// that grain is a few milliseconds: a stamp taken after commit() then tells
/// any later write from this one.
///
/// The file is never rewritten in place: a kill or a failing disk half way
/// through would leave it mixed. When the folder refuses new files, the save
/// is refused with a message that names the folder, and the file keeps its
/// old bytes.
///
/// The temporary file is named "<name>.<6 hex digits>.tmp" and made only
/// while the dictionary's lock is held, so the next holder of the lock can
/// tell a copy that a killed save left behind (removeLeftoverCopies).
class FileReplace
{
  public:
    explicit FileReplace(const QString &path);
    ~FileReplace();
    FileReplace(const FileReplace &) = delete;
    FileReplace &operator=(const FileReplace &) = delete;

    void write(const char *data, qsizetype size);
    void commit();

    /// A test seam. While an InjectedFault lives, every save fails at its step
    /// as if the system had answered \a error there; a Write fault first
    /// writes the bytes before \a atByte (counted from the start of the new
    /// contents), as a disk that fills up would. Writing back the old bytes
    /// Not thread-safe: install it from the test's own thread, no save
    /// running.
    ///
    ///     {
    ///         const FileReplace::InjectedFault full(FileReplace::Step::Write, 4000, ENOSPC);
    ///         ... save, or press "Добавить": expect "Stream write error", the old bytes ...
    ///         EXPECT_EQ(full.fired(), 1);
    ///     }
    ///     ... the fault is lifted: the next save succeeds
    ///
    /// Faults at different steps may be installed together.
    /// Step::Create with EACCES stands for a folder that refuses new files.
    /// Step::Sync with EINVAL stands for a file system that cannot sync
    /// (which is no failure).
    ///
    /// The second form calls \a reached at the step instead of failing and
    /// then goes on, so that a test's helper program can be killed there.
    enum class Step { Create, Write, Sync, Close, Rename, SyncFolder };
    class InjectedFault
    {
      public:
        explicit InjectedFault(Step step, qint64 atByte = 0, int error = EIO);
        InjectedFault(Step step, qint64 atByte, std::function<void()> reached);
        ~InjectedFault();
        InjectedFault(const InjectedFault &) = delete;
        InjectedFault &operator=(const InjectedFault &) = delete;

        /// How many times the fault was met.
        int fired() const noexcept { return fired_; }

      private:
        friend class FileReplace;
        Step step_;
        qint64 atByte_;
        int error_;
        std::function<void()> reached_;
        int fired_ = 0;
        InjectedFault *previous_;
    };

  private:
    friend int probeNewFileBeside(const QString &path);
    static InjectedFault *faultAt(Step step);
    static int injected(Step step);
    [[noreturn]] void fail();
    void abandon() noexcept;
    void waitOutTimeGrain() const;

    QString target_; // the file replaced: \a path, or the end of its links
    QString temp_;
    std::unique_ptr<filesys::File> file_;
    qint64 written_ = 0;
    QElapsedTimer sinceWrite_;
    bool done_ = false;
};

/// Makes a new file beside the dictionary at \a path as a lock file or a
/// save's copy is made (created, a few hundred bytes written, closed), then
/// removes it: returns 0 or the system's error number, what making such a
/// file there really meets, for a caller whose own file call could not tell
/// (QLockFile names no reason). The file has a copy's name, so a probe that
/// is killed half way leaves nothing that removeLeftoverCopies misses. An
/// InjectedFault at Create or Write fails it as it fails a save.
int probeNewFileBeside(const QString &path);

/// The file that a save to \a path replaces: a symbolic link is followed to
/// its end (even a dangling one), so that the link itself stays in place.
QString endOfLinks(const QString &path);

/// Removes the temporary copies of the dictionary at \a path (beside the end
/// of its links) that saves killed half way left behind: the files named
/// "<name>.<6 hex digits>.tmp" that FileReplace makes, nothing else. Call it
/// only while holding the dictionary's lock, when no such copy can belong to
/// a save still running. Returns how many it removed; a copy that cannot be
/// removed is left for the next holder.
int removeLeftoverCopies(const QString &path);
