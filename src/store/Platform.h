#pragma once

#include <cstddef>
#include <new>
#include <utility>

class QFile;

/// The few calls that speak to the operating system directly.
///
/// Large blocks for the line list. Filling a fresh block of a hundred
/// megabytes page by page costs a fault per 4 KiB page; where the system
/// offers large pages, asking for them makes loading a big dictionary and
/// probing its index markedly faster.
namespace platform
{

void *allocate(std::size_t bytes);
void deallocate(void *p, std::size_t bytes) noexcept;
/// Asks for large pages on an existing block; harmless where unsupported.
void advise(void *p, std::size_t bytes) noexcept;

/// Reads up to \a size bytes from the start of \a file into \a buffer, a
/// large file in two halves at once where the system reads at an offset
/// (copying a hundred megabytes out of the cache is worth two cores).
/// Returns the count read; the file position afterwards is that count.
long long readFromStart(QFile &file, char *buffer, long long size);

} // namespace platform

template <class T> struct BigAllocator {
    using value_type = T;
    BigAllocator() noexcept = default;
    template <class U> BigAllocator(const BigAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) { return static_cast<T *>(platform::allocate(n * sizeof(T))); }
    // Elements start uninitialised, like a plain array: every user writes
    // them before reading, and zeroing a hundred megabytes first costs time.
    template <class U, class... Args> void construct(U *p, Args &&...args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void *>(p)) U;
        else
            ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    void deallocate(T *p, std::size_t n) noexcept { platform::deallocate(p, n * sizeof(T)); }
    template <class U> bool operator==(const BigAllocator<U> &) const noexcept { return true; }
};
