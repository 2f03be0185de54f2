// The one place where the store speaks to the system's file calls.
#include "FileSystem.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#define LEXOMIR_POSIX_FILES 1
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif defined(_WIN32)
#define LEXOMIR_WINDOWS_FILES 1
#include <QDir>
#include <QThread>

#include <algorithm>
#include <string>

#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#endif

namespace filesys
{

#if defined(LEXOMIR_POSIX_FILES)

namespace
{
QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

int closeQuietly(int fd) noexcept
{
    const int rc = ::close(fd);
    // Linux frees the descriptor even when close is interrupted, and the
    // data was synced before: retrying could close another thread's file.
    return rc == 0 || errno == EINTR ? 0 : errno;
}
} // namespace

struct File::Handle {
    int fd = -1;
};

File::File() = default;
File::~File()
{
    if (isOpen())
        closeQuietly(handle_->fd);
}
File::File(File &&other) noexcept = default;
File &File::operator=(File &&other) noexcept
{
    if (this != &other) {
        if (isOpen())
            closeQuietly(handle_->fd);
        handle_ = std::move(other.handle_);
    }
    return *this;
}

bool File::isOpen() const noexcept
{
    return handle_ && handle_->fd >= 0;
}

int File::write(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(handle_->fd, data, std::size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

int File::sync()
{
    while (::fsync(handle_->fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int File::copyOwnerAndMode(const FileFacts &facts)
{
    const int fd = handle_->fd;
    struct stat own = {};
    if (::fstat(fd, &own) != 0)
        return errno;
    if (facts.hasOwner && (own.st_uid != facts.owner || own.st_gid != facts.group)) {
        // Only a privileged process may give a file away; an ordinary user
        // may still keep the group when a member of it. Neither refusal is a
        // failure: the copy then belongs to the user, as any new file would.
        if (::fchown(fd, uid_t(facts.owner), gid_t(facts.group)) != 0) {
            if (errno != EPERM && errno != EINVAL)
                return errno;
            if (own.st_gid != facts.group && ::fchown(fd, uid_t(-1), gid_t(facts.group)) != 0 &&
                errno != EPERM && errno != EINVAL)
                return errno;
        }
    }
    // After the owner: changing the owner clears the set-id bits.
    return ::fchmod(fd, mode_t(facts.mode & 07777)) == 0 ? 0 : errno;
}

int File::close()
{
    if (!isOpen())
        return 0;
    const int fd = handle_->fd;
    handle_->fd = -1;
    return closeQuietly(fd);
}

FileFacts factsOf(const QString &path)
{
    FileFacts facts;
    struct stat st = {};
    const QByteArray name = native(path);
    if (::stat(name.constData(), &st) != 0)
        return facts;
    facts.exists = true;
    facts.regular = S_ISREG(st.st_mode);
    facts.writable = ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0;
    facts.hasOwner = true;
    facts.owner = std::uint32_t(st.st_uid);
    facts.group = std::uint32_t(st.st_gid);
    facts.mode = std::uint32_t(st.st_mode & 07777);
    return facts;
}

namespace
{
// Opens \a path when it is a regular file. Without O_NONBLOCK, opening a
// FIFO waits for a writer that may never come; the kind is then checked on
// what was opened, not on the name, so nothing can swap it in between.
int openRegular(const QString &path, int access, int &fd)
{
    fd = ::open(native(path).constData(), access | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        closeQuietly(fd);
        fd = -1;
        return error;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return 0;
}
} // namespace

int createNew(const QString &path, File &out, std::uint32_t mode)
{
    const int fd =
        ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return errno;
    out = File();
    out.handle_ = std::make_unique<File::Handle>(File::Handle{fd});
    return 0;
}

int openRegularForReading(const QString &path, QFile &file)
{
    int fd = -1;
    if (const int error = openRegular(path, O_RDONLY, fd))
        return error;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        closeQuietly(fd);
        return EIO;
    }
    return 0;
}

int rename(const QString &from, const QString &to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
}

int remove(const QString &path)
{
    return ::unlink(native(path).constData()) == 0 ? 0 : errno;
}

int syncOpenFile(QFile &file)
{
    const int fd = file.handle();
    if (fd < 0)
        return EBADF;
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int syncFolder(const QString &folder)
{
    int flags = O_RDONLY | O_CLOEXEC;
#if defined(O_DIRECTORY)
    flags |= O_DIRECTORY;
#endif
    const int fd = ::open(native(folder).constData(), flags);
    // A folder this process may write but not read cannot be opened to
    // sync; the rename itself went through, so that is no failure.
    if (fd < 0)
        return 0;
    int error = 0;
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            error = isSyncUnsupported(errno) ? 0 : errno;
            break;
        }
    }
    closeQuietly(fd);
    return error;
}

bool canReadAt(const QFile &file) noexcept
{
    return file.handle() >= 0;
}

long long readRangeAt(const QFile &file, char *buffer, long long from, long long to) noexcept
{
    const int fd = file.handle();
    long long at = from;
    while (at < to) {
        const ssize_t got = ::pread(fd, buffer + at, std::size_t(to - at), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        at += got;
    }
    return at;
}

bool isSyncUnsupported(int error) noexcept
{
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

bool isFolderRefusal(int error) noexcept
{
    return error == EACCES || error == EPERM || error == EROFS;
}

void keepRunningPastFileSizeLimit() noexcept
{
    static const bool done = [] {
        struct sigaction current = {};
        // A handler the program installed itself is left alone.
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGXFSZ, &ignore, nullptr);
        }
        return true;
    }();
    (void)done;
}

#elif defined(LEXOMIR_WINDOWS_FILES)

namespace
{
// Every call takes the wide-character path, so that Cyrillic names and
// spaces reach the system as they are. A long absolute path gets the prefix
// that lifts the 260-character limit.
std::wstring native(const QString &path)
{
    QString name = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (name.size() >= MAX_PATH - 12 && QDir::isAbsolutePath(path) &&
        !name.startsWith(QLatin1String("\\\\"))) {
        name.prepend(QLatin1String("\\\\?\\"));
    }
    return name.toStdWString();
}

int errorNumber(DWORD error) noexcept
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_SHARING_VIOLATION:
        return EBUSY;
    case ERROR_LOCK_VIOLATION:
        return EWOULDBLOCK;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
        return ENOTSUP;
    case ERROR_DIRECTORY:
        return EISDIR;
    default:
        return EIO;
    }
}

int lastError() noexcept
{
    return errorNumber(::GetLastError());
}

// Other programs may read the file, write it and rename over it while it is
// open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file another program holds open without sharing it (a virus scanner, an
// editor, a backup) refuses a rename over it for a moment; it is tried again
// for this long before the failure is reported.
constexpr int kBusyRetryMs = 2000;
constexpr int kBusyPauseMs = 50;

bool isBusy(DWORD error) noexcept
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

// Opens \a path with \a access when it is a regular file on a disk. A folder,
// a device or a pipe is refused without waiting on it.
int openRegular(const QString &path, DWORD access, HANDLE &out)
{
    out = ::CreateFileW(native(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Opening a folder as a file answers "access denied".
        const DWORD attributes = ::GetFileAttributesW(native(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return EISDIR;
        return errorNumber(error);
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (::GetFileType(out) != FILE_TYPE_DISK || !::GetFileInformationByHandle(out, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(out);
        out = INVALID_HANDLE_VALUE;
        return EINVAL;
    }
    return 0;
}
} // namespace

struct File::Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
};

File::File() = default;
File::~File()
{
    if (isOpen())
        ::CloseHandle(handle_->h);
}
File::File(File &&other) noexcept = default;
File &File::operator=(File &&other) noexcept
{
    if (this != &other) {
        if (isOpen())
            ::CloseHandle(handle_->h);
        handle_ = std::move(other.handle_);
    }
    return *this;
}

bool File::isOpen() const noexcept
{
    return handle_ && handle_->h != INVALID_HANDLE_VALUE;
}

int File::write(const char *data, qint64 size)
{
    while (size > 0) {
        const DWORD chunk = DWORD(std::min<qint64>(size, qint64(1) << 30));
        DWORD n = 0;
        if (!::WriteFile(handle_->h, data, chunk, &n, nullptr))
            return lastError();
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

int File::sync()
{
    return ::FlushFileBuffers(handle_->h) ? 0 : lastError();
}

int File::copyOwnerAndMode(const FileFacts &)
{
    // The new copy gets its access list from the folder, as any new file
    // there would; the old file was writable, so no read-only flag to carry.
    return 0;
}

int File::close()
{
    if (!isOpen())
        return 0;
    const HANDLE h = handle_->h;
    handle_->h = INVALID_HANDLE_VALUE;
    return ::CloseHandle(h) ? 0 : lastError();
}

FileFacts factsOf(const QString &path)
{
    FileFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!::GetFileAttributesExW(native(path).c_str(), GetFileExInfoStandard, &data))
        return facts;
    facts.exists = true;
    facts.regular = !(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    // The access list has the last word; a refusal there shows as the
    // temporary file's creation or the rename failing, reported all the same.
    facts.writable = !(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    return facts;
}

int createNew(const QString &path, File &out, std::uint32_t)
{
    const HANDLE h =
        ::CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    out = File();
    out.handle_ = std::make_unique<File::Handle>(File::Handle{h});
    return 0;
}

int openRegularForReading(const QString &path, QFile &file)
{
    // Opened here rather than by QFile so that a save of another program may
    // rename over the file while this one reads it.
    HANDLE h = INVALID_HANDLE_VALUE;
    if (const int error = openRegular(path, GENERIC_READ, h))
        return error;
    const int fd = ::_open_osfhandle(intptr_t(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        return EIO;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return EIO;
    }
    return 0;
}

int rename(const QString &from, const QString &to)
{
    const std::wstring source = native(from);
    const std::wstring target = native(to);
    for (int waited = 0;; waited += kBusyPauseMs) {
        // Write-through: the call returns once the new name is on the disk,
        // which is what syncing the folder does elsewhere.
        if (::MoveFileExW(source.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        const DWORD error = ::GetLastError();
        if (!isBusy(error) || waited >= kBusyRetryMs)
            return errorNumber(error);
        QThread::msleep(kBusyPauseMs);
    }
}

int remove(const QString &path)
{
    return ::DeleteFileW(native(path).c_str()) ? 0 : lastError();
}

int syncOpenFile(QFile &file)
{
    // Qt hands out a C runtime descriptor over its own handle.
    const int fd = file.handle();
    if (fd < 0)
        return EBADF;
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE)
        return EBADF;
    return ::FlushFileBuffers(h) ? 0 : lastError();
}

int syncFolder(const QString &)
{
    return 0; // the rename was written through
}

bool canReadAt(const QFile &) noexcept
{
    // Reading at an offset is left to POSIX systems; the rest read in order.
    return false;
}

long long readRangeAt(const QFile &, char *, long long from, long long) noexcept
{
    return from;
}

bool isSyncUnsupported(int error) noexcept
{
    return error == ENOTSUP || error == EINVAL;
}

bool isFolderRefusal(int error) noexcept
{
    return error == EACCES || error == EROFS || error == EPERM;
}

void keepRunningPastFileSizeLimit() noexcept {}

#else // Portable version: Qt and the standard library only.

struct File::Handle {
    QFile file;
};

File::File() = default;
File::~File() = default;
File::File(File &&other) noexcept = default;
File &File::operator=(File &&other) noexcept = default;

bool File::isOpen() const noexcept
{
    return handle_ && handle_->file.isOpen();
}

int File::write(const char *data, qint64 size)
{
    return size <= 0 || handle_->file.write(data, size) == size ? 0 : EIO;
}

int File::sync()
{
    return handle_->file.flush() ? ENOTSUP : EIO;
}

int File::copyOwnerAndMode(const FileFacts &facts)
{
    return handle_->file.setPermissions(QFileDevice::Permissions(int(facts.mode))) ? 0 : EIO;
}

int File::close()
{
    if (!isOpen())
        return 0;
    handle_->file.close();
    return handle_->file.error() == QFileDevice::NoError ? 0 : EIO;
}

FileFacts factsOf(const QString &path)
{
    FileFacts facts;
    const QFileInfo info(path);
    if (!info.exists())
        return facts;
    facts.exists = true;
    facts.regular = info.isFile();
    facts.writable = info.isWritable();
    facts.mode = std::uint32_t(int(QFile::permissions(path)));
    return facts;
}

int createNew(const QString &path, File &out, std::uint32_t mode)
{
    (void)mode; // Qt's own default for a new file
    out = File();
    out.handle_ = std::make_unique<File::Handle>();
    out.handle_->file.setFileName(path);
    if (out.handle_->file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return 0;
    const int error = out.handle_->file.error() == QFileDevice::PermissionsError ? EACCES : EIO;
    out = File();
    return error;
}

int openRegularForReading(const QString &path, QFile &file)
{
    if (!QFileInfo(path).isFile())
        return EINVAL;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? 0 : EIO;
}

int rename(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return ec ? (ec.value() ? ec.value() : EIO) : 0;
}

int remove(const QString &path)
{
    return QFile::remove(path) ? 0 : EIO;
}

int syncOpenFile(QFile &file)
{
    return file.flush() ? ENOTSUP : EIO;
}

int syncFolder(const QString &)
{
    return 0;
}

bool canReadAt(const QFile &) noexcept
{
    // Reading at an offset is left to POSIX systems; the rest read in order.
    return false;
}

long long readRangeAt(const QFile &, char *, long long from, long long) noexcept
{
    return from;
}

bool isSyncUnsupported(int error) noexcept
{
    return error == ENOTSUP || error == EINVAL;
}

bool isFolderRefusal(int error) noexcept
{
    return error == EACCES;
}

void keepRunningPastFileSizeLimit() noexcept {}

#endif

// The C library's fopen on every system: its errno tells why an open failed,
// which QFile does not, and a new dictionary's message depends on the reason.
int createEmpty(const QString &path, bool &madeIt)
{
    madeIt = false;
    errno = 0;
#ifdef _WIN32
    std::FILE *file = _wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), L"wb");
#else
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
#endif
    // A failure always answers an error number, even one the library left unset.
    if (!file)
        return errno ? errno : EIO;
    madeIt = true;
    return std::fclose(file) != 0 ? (errno ? errno : EIO) : 0;
}

} // namespace filesys
