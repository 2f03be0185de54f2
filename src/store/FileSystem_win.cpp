// FileSystem on Windows: the store's file calls through the wide-character
// system calls (every path as it is, Cyrillic names and long paths too), and
// its memory blocks through the C runtime.
//
// The file's divisions:
//   - paths and error numbers: native(), errorNumber(), the sharing retry
//   - File: an open handle that reports its write, flush and close
//   - facts, opening and creating: factsOf, createNew, openRegularForReading
//   - renaming, removing and syncing: rename (written through, retried while
//     another program holds the file), remove, syncOpenFile, syncFolder
//   - error numbers and the file size limit
//   - a new empty dictionary: createEmpty, through _wfopen
//   - reading a big file: readFromStart, in order
//   - memory blocks: allocate, deallocate, advise, releaseFreedMemory
#include "FileSystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <restartmanager.h>

namespace filesys
{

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

void File::writeBehind()
{
    // The cache manager's lazy writer starts on a big file's pages by itself.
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
        if (!isBusy(error))
            return errorNumber(error);
        // Still held after the wait: told as a file that another program holds. Replacing a
        // file held open without delete sharing is also "access denied"; a file that may be
        // written is held, not refused.
        if (waited >= kBusyRetryMs) {
            if (error != ERROR_ACCESS_DENIED)
                return EBUSY;
            const DWORD attributes = ::GetFileAttributesW(target.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY)
                       ? EBUSY
                       : EACCES;
        }
        QThread::msleep(kBusyPauseMs);
    }
}

QStringList programsHolding(const QString &path)
{
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (::RmStartSession(&session, 0, key) != ERROR_SUCCESS)
        return {};
    QStringList names;
    const std::wstring file = native(path);
    LPCWSTR files[] = {file.c_str()};
    if (::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        UINT needed = 0;
        UINT count = 0;
        DWORD reasons = 0;
        std::vector<RM_PROCESS_INFO> found;
        // The list can grow between the two calls: asked again while it does.
        for (int tries = 0; tries < 3; ++tries) {
            found.resize(count);
            const DWORD result = ::RmGetList(session, &needed, &count,
                                             found.empty() ? nullptr : found.data(), &reasons);
            if (result == ERROR_SUCCESS) {
                for (UINT i = 0; i < count && i < found.size(); ++i)
                    names << QString::fromWCharArray(found[i].strAppName);
                break;
            }
            if (result != ERROR_MORE_DATA)
                break;
            count = needed;
        }
    }
    ::RmEndSession(session);
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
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

qint64 writeTimeGrainMs(const QString &)
{
    // NTFS may write a file's time back late, and FAT keeps two seconds:
    // the coarsest is taken everywhere.
    return 2000;
}

bool isSyncUnsupported(int error) noexcept
{
    return error == ENOTSUP || error == EINVAL;
}

bool isFolderRefusal(int error) noexcept
{
    return error == EACCES || error == EROFS || error == EPERM;
}

bool heldLockFileRefusesRemoval() noexcept
{
    return true;
}

QString lockFileHostName()
{
    // What Qt's lock file writes on Windows, so that no name lookup is made.
    return qEnvironmentVariable("COMPUTERNAME");
}

void keepRunningPastFileSizeLimit() noexcept {}

// The C library's fopen: its errno tells why an open failed, which QFile
// does not, and a new dictionary's message depends on the reason.
int createEmpty(const QString &path, bool &madeIt)
{
    madeIt = false;
    errno = 0;
    std::FILE *file = _wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), L"wb");
    // A failure always answers an error number, even one the library left unset.
    if (!file)
        return errno ? errno : EIO;
    madeIt = true;
    return std::fclose(file) != 0 ? (errno ? errno : EIO) : 0;
}

long long readFromStart(QFile &file, char *buffer, long long size)
{
    // In order: reading at an offset on two threads is left to POSIX systems.
    long long got = 0;
    while (got < size) {
        const qint64 r = file.read(buffer + got, size - got);
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

} // namespace filesys

namespace platform
{
namespace
{
constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kWorthIt = std::size_t(8) << 20;
} // namespace

void advise(void *, std::size_t) noexcept {}

void *allocate(std::size_t bytes)
{
    void *p = nullptr;
    if (bytes >= kWorthIt) {
        const std::size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
        // No C runtime on Windows has std::aligned_alloc (MinGW's neither).
        p = _aligned_malloc(rounded, kLargePage);
    } else {
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

void deallocate(void *p, std::size_t bytes) noexcept
{
    if (bytes >= kWorthIt) {
        _aligned_free(p);
        return;
    }
    std::free(p);
}

void releaseFreedMemory() noexcept {}

} // namespace platform
