#pragma once

// FileSystem: the file calls of the store (a safe save, a safe load, the
// read of a big file in two halves, a new empty dictionary), each answering
// the system's error number so that no failure goes unseen. Everything above
// it (SafeFile, DictionaryFile, Platform) is portable; only FileSystem.cpp
// speaks to the system about files (Platform.cpp about memory).

#include <QString>

#include <cstdint>
#include <memory>

class QFile;

/// The file calls that a safe save and a safe load make, each speaking to the
/// system directly so that its result is seen: nothing is buffered on the
/// way, and every call answers 0 or the system's error number (errno).
///
/// POSIX systems and Windows get the real thing (on Windows the error numbers
/// are the system's errors mapped onto errno's names); elsewhere a portable
/// version through Qt and the standard library stands in, which cannot sync
/// and so reports syncing as unsupported.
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

/// Whether readRangeAt can read \a file: the system reads at an offset, so
/// two threads may read two ranges of one open file at once.
bool canReadAt(const QFile &file) noexcept;
/// Reads bytes [\a from, \a to) of \a file into \a buffer + \a from at their
/// offset, leaving the file position alone. Returns where the read stopped:
/// \a to, or earlier at the end of the file or a failure.
long long readRangeAt(const QFile &file, char *buffer, long long from, long long to) noexcept;

/// Renames \a from over \a to, replacing it in one step.
int rename(const QString &from, const QString &to);
int remove(const QString &path);
/// Makes what was written to the open \a file durable; ENOTSUP where the
/// system has no such call.
int syncOpenFile(QFile &file);
/// Makes the names in \a folder durable (a rename into it survives a power
/// cut); 0 where the system has no such call.
int syncFolder(const QString &folder);

/// A sync failed only because the file system cannot sync.
bool isSyncUnsupported(int error) noexcept;
/// Creating a file failed because the folder (or its file system) does not
/// let this process add files to it.
bool isFolderRefusal(int error) noexcept;

/// A write past the file size limit then fails (EFBIG) instead of the
/// system ending the program. Idempotent; the store calls it on its first
/// load or save, before anything is written.
void keepRunningPastFileSizeLimit() noexcept;

} // namespace filesys
