#pragma once

// SafeFile: reading a whole dictionary file, refusing what is no regular
// file, and replacing one so that the old bytes stay until the new ones are
// complete and durable (FileReplace), with a fault seam for tests that play
// a full disk or a failing sync.

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <memory>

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
///     out.commit();                // throws "Stream write error"
///
/// The bytes go to a temporary file beside the old one (beside its target
/// when \a path is a symbolic link, which so stays a link), written through
/// to the system with every result checked, then given the old file's mode
/// (and owner and group where the system allows), synced, closed, renamed
/// over the old file, and the folder synced. A failure at any step removes
/// the temporary file and leaves the old file byte for byte; so does a
/// FileReplace destroyed before commit().
///
/// When the folder refuses new files but the file itself is writable, the
/// file is rewritten in place instead: its old bytes are kept in memory and
/// written back when the new ones fail. When the folder is why nothing can be
/// saved, the message names it.
class FileReplace
{
  public:
    explicit FileReplace(const QString &path);
    ~FileReplace();
    FileReplace(const FileReplace &) = delete;
    FileReplace &operator=(const FileReplace &) = delete;

    void write(const char *data, qsizetype size);
    void commit();

    /// Whether the file is being rewritten in place (see above).
    bool inPlace() const noexcept { return inPlace_; }

    /// A test seam. While an InjectedFault lives, every save fails at its step
    /// as if the system had answered \a error there; a Write fault first
    /// writes the bytes before \a atByte (counted from the start of the new
    /// contents), as a disk that fills up would. Writing back the old bytes
    /// of an in-place rewrite is never faulted. Not thread-safe: install it
    /// from the test's own thread, no save running.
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
    enum class Step { Create, Write, Sync, Close, Rename, SyncFolder };
    class InjectedFault
    {
      public:
        explicit InjectedFault(Step step, qint64 atByte = 0, int error = EIO);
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
        int fired_ = 0;
        InjectedFault *previous_;
    };

  private:
    static InjectedFault *faultAt(Step step);
    static int injected(Step step);
    [[noreturn]] void fail();
    void abandon() noexcept;

    QString target_; // the file replaced: \a path, or the end of its links
    QString temp_;
    std::unique_ptr<filesys::File> file_;
    QByteArray oldBytes_; // in place only
    qint64 written_ = 0;
    bool inPlace_ = false;
    bool done_ = false;
};
