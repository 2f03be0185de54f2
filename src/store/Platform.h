#pragma once

#include <cstddef>
#include <new>

/// Large blocks for the line list. Filling a fresh block of a hundred
/// megabytes page by page costs a fault per 4 KiB page; where the system
/// offers large pages, asking for them makes loading a big dictionary and
/// probing its index markedly faster.
namespace bigmem
{

void *allocate(std::size_t bytes);
void deallocate(void *p, std::size_t bytes) noexcept;
/// Asks for large pages on an existing block; harmless where unsupported.
void advise(void *p, std::size_t bytes) noexcept;

} // namespace bigmem

template <class T> struct BigAllocator {
    using value_type = T;
    BigAllocator() noexcept = default;
    template <class U> BigAllocator(const BigAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) { return static_cast<T *>(bigmem::allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { bigmem::deallocate(p, n * sizeof(T)); }
    template <class U> bool operator==(const BigAllocator<U> &) const noexcept { return true; }
};
