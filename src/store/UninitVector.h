#pragma once

// UninitVector: a std::vector for the store's big arrays of plain values
// (line spans, index slots, sort keys, name bytes). Two things set it apart
// from a plain vector, and both are about a dictionary of a million words:
//
// - resize() leaves new elements uninitialised, like a plain array: every
//   user writes them before reading, and zeroing a hundred megabytes first
//   costs time;
// - blocks come from platform::allocate, which asks for large pages.
//
// Use it only for trivial element types that are written before they are read.

#include "FileSystem.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class T> struct UninitialisedAllocator {
    using value_type = T;
    UninitialisedAllocator() noexcept = default;
    template <class U> UninitialisedAllocator(const UninitialisedAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) { return static_cast<T *>(platform::allocate(n * sizeof(T))); }
    template <class U, class... Args> void construct(U *p, Args &&...args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void *>(p)) U; // default-initialised: no zeroing
        else
            ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    void deallocate(T *p, std::size_t n) noexcept { platform::deallocate(p, n * sizeof(T)); }
    template <class U> bool operator==(const UninitialisedAllocator<U> &) const noexcept
    {
        return true;
    }
};

template <class T> using UninitVector = std::vector<T, UninitialisedAllocator<T>>;

// UninitialisedAllocator for a plain struct whose default member
// initialisers its user always overwrites: resize() leaves even those
// unwritten, so that two threads can each be the first to touch (and have
// the system zero) their own part of a big array.
template <class T> struct UnwrittenAllocator : UninitialisedAllocator<T> {
    using value_type = T;
    template <class U> struct rebind {
        using other = UnwrittenAllocator<U>;
    };
    UnwrittenAllocator() noexcept = default;
    template <class U> UnwrittenAllocator(const UnwrittenAllocator<U> &) noexcept {}
    template <class U, class... Args> void construct(U *p, Args &&...args)
    {
        static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
        if constexpr (sizeof...(Args) > 0)
            ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T> using UnwrittenVector = std::vector<T, UnwrittenAllocator<T>>;
