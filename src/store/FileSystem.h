#pragma once

// FileSystem: the store's calls into the system. The file calls (a safe
// save, a safe load, the read of a big file in two halves, a new empty
// dictionary) each answer the system's error number so that no failure goes
// unseen; the memory calls give the big arrays large pages and the heap back
// after a load. Everything above it (SafeFile, DictionaryFile, UninitVector)
// is portable: one file per system speaks to it, FileSystem_posix.cpp or
// FileSystem_win.cpp, and the build picks the one for its system.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>

class QFile;

/// The file calls that a safe save and a safe load make, each speaking to the
/// system directly so that its result is seen: nothing is buffered on the
/// way, and every call answers 0 or the system's error number (errno).
///
/// On Windows the error numbers are the system's errors mapped onto errno's
/// names.
namespace filesys
{

/// What a save needs to know of the file it is about to replace.
struct FileFacts {
    bool exists = false;
    bool regular = false;
    /// This process may open the file for writing.
    bool writable = false;
    /// Owner, group and permission bits, carried over to the new copy.
    bool hasOwner = false;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;
};

/// An open file. Closing it through close() reports the result; a file
/// that goes out of scope still open is closed quietly.
class File
{
  public:
    File();
    ~File();
    File(File &&other) noexcept;
    File &operator=(File &&other) noexcept;

    bool isOpen() const noexcept;

    /// Writes all \a size bytes at the current position; a write that the
    /// system cuts short without an error counts as a full disk.
    int write(const char *data, qint64 size);
    /// From now on, once a big file's bytes pass a few megabytes, what has
    /// been written is handed to the disk a window at a time while the next
    /// window is written, rather than all of it at sync(). It only speeds
    /// the save: sync() still makes it durable, and a failure of the disk
    /// reported on the way is write()'s. Where the system has no such call,
    /// nothing changes.
    void writeBehind();
    int sync();
    /// Gives the file \a facts' owner and group where the system lets this
    /// process do so (silently keeping its own otherwise), then its mode.
    int copyOwnerAndMode(const FileFacts &facts);
    int close();

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    friend int createNew(const QString &, File &, std::uint32_t);
};

/// Facts about \a path itself (a symbolic link is followed).
FileFacts factsOf(const QString &path);

/// Creates \a path, which must not exist yet, for writing, with \a mode
/// (less the user's file creation mask).
int createNew(const QString &path, File &out, std::uint32_t mode);
/// Opens \a path into \a file for reading when it is a regular file. Other
/// kinds (a folder, a FIFO, a device) are refused without waiting on them.
int openRegularForReading(const QString &path, QFile &file);

/// Creates \a path as an empty file, emptying one that is there, and closes it
/// (the C library's fopen "wb": its errno tells why, which QFile does not).
/// \a madeIt tells whether the file was made, so that a failure after it (the
/// close) can be told from one before.
int createEmpty(const QString &path, bool &madeIt);

/// Reads up to \a size bytes from the start of \a file into \a buffer, a
/// large file in two halves at once where the system reads at an offset
/// (copying a hundred megabytes out of the cache is worth two cores). The
/// buffer, fresh memory, gets large pages (see platform::advise) as long as
/// the system hands them out faster than small ones.
/// Returns the count read; the file position afterwards is that count.
long long readFromStart(QFile &file, char *buffer, long long size);

/// Renames \a from over \a to, replacing it in one step.
int rename(const QString &from, const QString &to);
int remove(const QString &path);
/// The programs that hold \a path open, by the names the system gives them
/// (Windows' Restart Manager); empty where the system cannot tell.
QStringList programsHolding(const QString &path);
/// Makes what was written to the open \a file durable; ENOTSUP where the
/// system has no such call.
int syncOpenFile(QFile &file);
/// Makes the names in \a folder durable (a rename into it survives a power
/// cut); 0 where the system has no such call.
int syncFolder(const QString &folder);

/// The coarsest step, in milliseconds, in which the file system holding the
/// file at \a path records when the file was last written, as far as this
/// system can tell: a stamp taken at least that long after the file's last
/// write tells any later write apart. Two seconds (a FAT volume's step)
/// wherever it cannot tell, or the file is missing.
qint64 writeTimeGrainMs(const QString &path);

/// A sync failed only because the file system cannot sync.
bool isSyncUnsupported(int error) noexcept;
/// Creating a file failed because the folder (or its file system) does not
/// let this process add files to it.
bool isFolderRefusal(int error) noexcept;

/// Whether a lock file (QLockFile's) that its owner still holds can never be
/// removed, so that one that can be removed has no live owner, whatever
/// process now has the id it names. True on Windows, where Qt holds the file
/// open without delete sharing until it has removed it itself; not so
/// elsewhere, where a removal between the owner's unlock and its own removal
/// would let the owner remove the next holder's file.
bool heldLockFileRefusesRemoval() noexcept;

/// This machine's name as QLockFile writes it into a lock file: on Windows
/// the computer name (COMPUTERNAME, in capitals), which is not the host name
/// that QSysInfo gives (in the case the user typed, longer than 15
/// characters); elsewhere the host name. Machine names compare without regard
/// to case.
QString lockFileHostName();

/// A write past the file size limit then fails (EFBIG) instead of the
/// system ending the program. Idempotent; the store calls it on its first
/// load or save, before anything is written.
void keepRunningPastFileSizeLimit() noexcept;

} // namespace filesys

/// Large blocks for the store's big arrays. Filling a fresh block of a hundred
/// megabytes page by page costs a fault per 4 KiB page; where the system
/// offers large pages, asking for them makes loading a big dictionary and
/// probing its index markedly faster.
namespace platform
{

void *allocate(std::size_t bytes);
void deallocate(void *p, std::size_t bytes) noexcept;
/// Asks for large pages on an existing block; harmless where unsupported.
/// Not while the last big read found small pages faster to fill.
void advise(void *p, std::size_t bytes) noexcept;

/// Gives back to the system the memory that blocks freed since the start
/// left in the heap, where the C library keeps it otherwise.
void releaseFreedMemory() noexcept;

} // namespace platform
