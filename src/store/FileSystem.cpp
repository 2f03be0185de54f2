// The one place where a save and a load speak to the system's file calls.
#include "FileSystem.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#if defined(__unix__) || defined(__APPLE__)
#define LEXOMIR_POSIX_FILES 1
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

} // namespace filesys
