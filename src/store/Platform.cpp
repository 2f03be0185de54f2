// The one place that speaks to the operating system's memory calls; the file
// calls of the two-part read are FileSystem's.
#include "Platform.h"

#include "FileSystem.h"
#include "Parallel.h"

#include <cstdint>
#include <cstdlib>

#include <QFile>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
    if (bytes < kWorthIt)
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
#if defined(_WIN32)
        // No C runtime on Windows has std::aligned_alloc (MinGW's neither).
        p = _aligned_malloc(rounded, kLargePage);
#else
        p = std::aligned_alloc(kLargePage, rounded);
#endif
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

void deallocate(void *p, std::size_t bytes) noexcept
{
#if defined(_WIN32)
    if (bytes >= kWorthIt) {
        _aligned_free(p);
        return;
    }
#else
    (void)bytes;
#endif
    std::free(p);
}

void releaseFreedMemory() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

long long readFromStart(QFile &file, char *buffer, long long size)
{
    if (filesys::canReadAt(file) && parallel::worthAThreadForBytes(std::size_t(size))) {
        const long long half = size / 2;
        long long secondEnd = half;
        long long firstEnd = 0;
        parallel::both([&] { secondEnd = filesys::readRangeAt(file, buffer, half, size); },
                       [&] { firstEnd = filesys::readRangeAt(file, buffer, 0, half); });
        // A short first half (the file shrank meanwhile) ends the text there.
        const long long got = firstEnd < half ? firstEnd : secondEnd;
        return file.seek(got) ? got : 0;
    }
    long long got = 0;
    while (got < size) {
        const qint64 r = file.read(buffer + got, size - got);
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

} // namespace platform
