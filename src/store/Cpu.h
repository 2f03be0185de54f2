#pragma once

// Cpu: what the store's hot loops ask of the processor beyond plain C++: a
// hint to fetch memory ahead of a read that would wait on it, and sixteen
// bytes compared at once (SSE2, which every x86-64 processor has). Written
// here once; a compiler or a processor without them gets the plain loops
// that each caller keeps after its sixteen-byte steps.
//
// The sixteen-byte helpers exist only where LEXOMIR_BYTES16 is defined, so a
// caller writes its fast steps under #if defined(LEXOMIR_BYTES16).

#if defined(__SSE2__)
#include <emmintrin.h>
#define LEXOMIR_BYTES16 1
#endif

namespace cpu
{

/// Asks the processor to fetch the cache line that holds \a p. Only a hint:
/// nothing is read, and \a p may be any address.
inline void prefetch(const void *p) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

#if defined(LEXOMIR_BYTES16)

/// Sixteen bytes in one register, compared lane by lane.
using Bytes16 = __m128i;

/// \a c in all sixteen lanes.
inline Bytes16 splat16(char c) noexcept
{
    return _mm_set1_epi8(c);
}
/// The sixteen bytes at \a p, aligned or not.
inline Bytes16 load16(const char *p) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}
/// Lanes of \a v equal to \a a's, all ones; the others zero.
inline Bytes16 equal16(Bytes16 v, Bytes16 a) noexcept
{
    return _mm_cmpeq_epi8(v, a);
}
/// Lanes of \a v equal to \a a's or to \a b's.
inline Bytes16 eitherOf16(Bytes16 v, Bytes16 a, Bytes16 b) noexcept
{
    return _mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b));
}
inline Bytes16 or16(Bytes16 a, Bytes16 b) noexcept
{
    return _mm_or_si128(a, b);
}
inline Bytes16 and16(Bytes16 a, Bytes16 b) noexcept
{
    return _mm_and_si128(a, b);
}
/// Lanes of \a v below \a a's, both read as signed bytes (0x80 the least).
inline Bytes16 lessSigned16(Bytes16 v, Bytes16 a) noexcept
{
    return _mm_cmplt_epi8(v, a);
}
/// Lanes of \a v above \a a's, both read as signed bytes.
inline Bytes16 greaterSigned16(Bytes16 v, Bytes16 a) noexcept
{
    return _mm_cmpgt_epi8(v, a);
}
/// Bit k set for every lane k that a compare set: the first is the lowest.
inline unsigned bits16(Bytes16 lanes) noexcept
{
    return unsigned(_mm_movemask_epi8(lanes));
}

#endif

} // namespace cpu
