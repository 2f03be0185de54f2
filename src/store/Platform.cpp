// The one place that speaks to the operating system's memory calls.
#include "BigMemory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace bigmem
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
#if defined(_MSC_VER)
        p = _aligned_malloc(rounded, kLargePage);
#else
        p = std::aligned_alloc(kLargePage, rounded);
#endif
        if (p)
            advise(p, rounded);
    } else {
        p = std::malloc(bytes ? bytes : 1);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

void deallocate(void *p, std::size_t bytes) noexcept
{
#if defined(_MSC_VER)
    if (bytes >= kWorthIt) {
        _aligned_free(p);
        return;
    }
#else
    (void)bytes;
#endif
    std::free(p);
}

} // namespace bigmem
