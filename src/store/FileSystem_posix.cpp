// FileSystem on POSIX systems (Linux, the BSDs, macOS): the store's file
// calls and memory blocks through the C library's system calls.
//
// The file's divisions:
//   - paths and descriptors: native(), closeQuietly()
//   - File: an open descriptor that reports its write, sync and close, and
//     hands a big save to the disk as it goes
//   - facts, opening and creating: factsOf, openRegular, createNew,
//     openRegularForReading
//   - renaming, removing and syncing: rename, remove, syncOpenFile, syncFolder
//   - the grain of a file's times: writeTimeGrainMs
//   - error numbers and the file size limit
//   - a new empty dictionary: createEmpty, through fopen
//   - reading a big file: readFromStart, on two cores through pread
//   - memory blocks: allocate, deallocate, advise, releaseFreedMemory
#include "FileSystem.h"

#include "Parallel.h"

#include <QByteArray>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/vfs.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace filesys
{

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
    // Writing behind (see File::writeBehind): how far the bytes have come,
    // and how far they have been handed to the disk.
    bool behind = false;
    qint64 written = 0;
    qint64 handedOut = 0;

    int afterWrite(qint64 size);
};

namespace
{
#if defined(__linux__)
// The bytes of a big save handed to the disk at a time.
constexpr qint64 kBehindWindow = qint64(8) << 20;

// What a failed sync_file_range means: the disk's own failure is the save's,
// any other answer only that the file system cannot write behind.
bool isWriteBehindFailure(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == EIO || error == ENOSPC || error == EFBIG;
}
#endif
} // namespace

int File::Handle::afterWrite(qint64 size)
{
    written += size;
#if defined(__linux__)
    if (!behind || written - handedOut < kBehindWindow)
        return 0;
    // Started, not waited for: the disk writes one window while the next is
    // copied in, and the sync at the end finds little left to do. Waiting
    // for each window (and letting the old file's cached pages go) was
    // measured slower where the disk answers late.
    while (::sync_file_range(fd, off64_t(handedOut), off64_t(written - handedOut),
                             SYNC_FILE_RANGE_WRITE) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        behind = false;
        return isWriteBehindFailure(error) ? error : 0;
    }
    handedOut = written;
#endif
    return 0;
}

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
        if (const int error = handle_->afterWrite(n))
            return error;
    }
    return 0;
}

void File::writeBehind()
{
    handle_->behind = true;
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
    // The file replaced goes with its last name, and the system frees its
    // pages and blocks inside the rename: for a big dictionary a good part
    // of the save. Held open across the rename, it is freed only when that
    // descriptor is closed, which a thread of its own does, off the wait.
    constexpr off_t kWorthATurn = off_t(32) << 20;
    int old = ::open(native(to).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    struct stat facts {
    };
    if (old >= 0 && (::fstat(old, &facts) != 0 || !S_ISREG(facts.st_mode) ||
                     facts.st_size < kWorthATurn || facts.st_nlink != 1)) {
        closeQuietly(old);
        old = -1;
    }
    const int error = ::rename(native(from).constData(), native(to).constData()) == 0 ? 0 : errno;
    if (old >= 0) {
        try {
            std::thread([old] { closeQuietly(old); }).detach();
        } catch (...) {
            closeQuietly(old);
        }
    }
    return error;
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

#if defined(__linux__)
namespace
{
// The kernel's tick, as the resolution of its coarse clock (the clock a
// file's times are read from), in whole milliseconds rounded up; ten, the
// longest tick, when it cannot be read or is longer.
qint64 tickMs() noexcept
{
    constexpr qint64 kLongestTick = 10;
    struct timespec resolution {
    };
    if (::clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0 || resolution.tv_sec != 0 ||
        resolution.tv_nsec <= 0)
        return kLongestTick;
    return std::min(kLongestTick, qint64((resolution.tv_nsec + 999'999) / 1'000'000));
}
} // namespace
#endif

qint64 writeTimeGrainMs(const QString &path)
{
    constexpr qint64 kUnknown = 2000;
#if defined(__linux__)
    // These keep a file's times to the nanosecond, set from the kernel's
    // clock as of its last tick: at most a tick stale, which the coarse
    // clock's resolution is (ten milliseconds where HZ is 100, four where it
    // is 250); twice that, and the millisecond a stamp's times are kept in,
    // is the grain. Where the tick cannot be read, ten milliseconds, the
    // longest it is, stand for it. Old ext2 and ext3 inodes keep whole
    // seconds on the same kind of file system, which a time with no part of
    // a second betrays (or a second on the dot, one time in a billion: then
    // the grain is taken for coarse, which only costs a read).
    struct statfs volume {
    };
    struct stat facts {
    };
    const QByteArray name = native(path);
    if (::statfs(name.constData(), &volume) != 0 || ::stat(name.constData(), &facts) != 0)
        return kUnknown;
    switch (static_cast<unsigned long>(volume.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // XFS
    case 0x9123683EUL: // Btrfs
    case 0x01021994UL: // tmpfs
    case 0xF2F52010UL: // F2FS
        return facts.st_mtim.tv_nsec != 0 ? 2 * tickMs() + 1 : kUnknown;
    default:
        return kUnknown;
    }
#else
    (void)path;
    return kUnknown;
#endif
}

bool isSyncUnsupported(int error) noexcept
{
    return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

bool isFolderRefusal(int error) noexcept
{
    return error == EACCES || error == EPERM || error == EROFS;
}

QStringList programsHolding(const QString &)
{
    // Nothing here keeps another program from replacing a file it holds open.
    return {};
}

bool heldLockFileRefusesRemoval() noexcept
{
    // Nothing stops an unlink while the owner holds its lock.
    return false;
}

QString lockFileHostName()
{
    return QSysInfo::machineHostName();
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

// The C library's fopen: its errno tells why an open failed, which QFile
// does not, and a new dictionary's message depends on the reason.
int createEmpty(const QString &path, bool &madeIt)
{
    madeIt = false;
    errno = 0;
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    // A failure always answers an error number, even one the library left unset.
    if (!file)
        return errno ? errno : EIO;
    madeIt = true;
    return std::fclose(file) != 0 ? (errno ? errno : EIO) : 0;
}

namespace
{
// Reads bytes [from, to) of \a file into \a buffer + \a from at their
// offset, leaving the file position alone, so that two threads may read two
// ranges of one open file at once. Returns where the read stopped: \a to,
// or earlier at the end of the file or a failure.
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

// Nanoseconds of the steady clock, to time a piece of a read.
long long nowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A large page costs the system a free run of 2 MiB. Where it has one at
// hand, a buffer of them fills three times as fast as one of small pages;
// where it must first make one, moving other memory aside, the same buffer
// filled four times as slowly, hundreds of milliseconds for a big
// dictionary, on a busy machine and for minutes at a time. So a read goes
// in pieces and times each: the two halves start one with large pages and
// one with small, and every piece after them goes the way that filled
// faster last, which a slow turn of large pages changes at once. The big
// arrays made after the read follow what it found last.
struct PageTimes {
    std::atomic<long long> largeNsPerMiB{0}; // 0: not yet measured
    std::atomic<long long> smallNsPerMiB{0};
};

std::atomic<bool> g_smallPagesFaster{false};

// Two large pages: a slow turn of them costs a few milliseconds at most.
constexpr long long kPiece = 4LL << 20;
constexpr std::uintptr_t kLargePageBytes = std::uintptr_t(2) << 20;

void adviseLarge(char *begin, char *end) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto from =
        (reinterpret_cast<std::uintptr_t>(begin) + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    const auto to = reinterpret_cast<std::uintptr_t>(end) & ~(kLargePageBytes - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)end;
#endif
}

// readRangeAt in pieces that end on large pages, each given large pages or
// not as \a times has found faster; the first piece as \a largeFirst says.
long long readRangeInPieces(const QFile &file, char *buffer, long long from, long long to,
                            bool largeFirst, PageTimes &times) noexcept
{
    long long at = from;
    bool large = largeFirst;
    while (at < to) {
        const auto pieceEnd =
            (reinterpret_cast<std::uintptr_t>(buffer + at) + kPiece + kLargePageBytes - 1) &
            ~(kLargePageBytes - 1);
        const long long end = std::min(
            to, static_cast<long long>(pieceEnd - reinterpret_cast<std::uintptr_t>(buffer)));
        if (large)
            adviseLarge(buffer + at, buffer + end);
        const long long started = nowNs();
        const long long stopped = readRangeAt(file, buffer, at, end);
        if (stopped - at >= (1LL << 20)) {
            const long long perMiB = std::max(1LL, (nowNs() - started) / ((stopped - at) >> 20));
            (large ? times.largeNsPerMiB : times.smallNsPerMiB)
                .store(perMiB, std::memory_order_relaxed);
        }
        if (stopped < end)
            return stopped;
        at = end;
        const long long l = times.largeNsPerMiB.load(std::memory_order_relaxed);
        const long long s = times.smallNsPerMiB.load(std::memory_order_relaxed);
        if (l && s)
            large = l <= s;
    }
    return at;
}
} // namespace

long long readFromStart(QFile &file, char *buffer, long long size)
{
    if (file.handle() >= 0 && parallel::worthAThreadForBytes(std::size_t(size))) {
        const long long half = size / 2;
        long long secondEnd = half;
        long long firstEnd = 0;
        PageTimes times;
        parallel::both(
            [&] { secondEnd = readRangeInPieces(file, buffer, half, size, false, times); },
            [&] { firstEnd = readRangeInPieces(file, buffer, 0, half, true, times); });
        const long long l = times.largeNsPerMiB.load(std::memory_order_relaxed);
        const long long s = times.smallNsPerMiB.load(std::memory_order_relaxed);
        if (l && s)
            g_smallPagesFaster.store(s < l, std::memory_order_relaxed);
        // A short first half (the file shrank meanwhile) ends the text there.
        const long long got = firstEnd < half ? firstEnd : secondEnd;
        return file.seek(got) ? got : 0;
    }
    platform::advise(buffer, std::size_t(size));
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

void advise(void *p, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Where the last big read filled small pages faster, large ones are not
    // to be had cheaply now.
    if (bytes < kWorthIt || filesys::g_smallPagesFaster.load(std::memory_order_relaxed))
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kLargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void *allocate(std::size_t bytes)
{
    void *p = nullptr;
    if (bytes >= kWorthIt) {
        const std::size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
        p = std::aligned_alloc(kLargePage, rounded);
        // Large pages only as far as the bytes asked for reach: one touched
        // past them would be held whole, up to 2 MiB that nothing uses.
        if (p)
            advise(p, bytes);
    } else {
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

void deallocate(void *p, std::size_t) noexcept
{
    std::free(p);
}

void releaseFreedMemory() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
