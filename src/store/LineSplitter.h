#pragma once

// LineSplitter: where the lines of a text start, found sixteen bytes at a
// time and on two threads for a big text, and where a line or its name
// ends. Every rule here is about ASCII bytes (CR, LF, "="), so it holds for
// every code page a dictionary may be in.

#include <QByteArray>

#include "Cpu.h"
#include "UninitVector.h"

#include <bit>
#include <cstdint>

namespace linesplit
{

/// Where each line starts, as an offset into the text split.
using Starts = UninitVector<std::uint32_t>;

/// Replaces \a starts with where each line of \a bytes starts. Lines end at
/// CR LF, lone CR or lone LF; a last line without terminator counts. Returns
/// whether every line ends in CR LF, the last one too: what a save writes.
bool splitInto(const QByteArray &bytes, Starts &starts);

inline bool endsLine(char c) noexcept
{
    return c == '\r' || c == '\n';
}

/// The first byte in [p, limit) that ends a line, or with \a orEquals also
/// the first "=", or limit. Sixteen bytes at a time while as many remain.
template <bool orEquals> const char *firstStop(const char *p, const char *limit) noexcept
{
    const char *q = p;
#if defined(LEXOMIR_BYTES16)
    const cpu::Bytes16 lf = cpu::splat16('\n');
    const cpu::Bytes16 cr = cpu::splat16('\r');
    const cpu::Bytes16 eq = cpu::splat16('=');
    for (; limit - q >= 16; q += 16) {
        const cpu::Bytes16 v = cpu::load16(q);
        cpu::Bytes16 hits = cpu::eitherOf16(v, lf, cr);
        if constexpr (orEquals)
            hits = cpu::or16(hits, cpu::equal16(v, eq));
        if (const unsigned mask = cpu::bits16(hits))
            return q + std::countr_zero(mask);
    }
#endif
    while (q < limit && !endsLine(*q) && !(orEquals && *q == '='))
        ++q;
    return q;
}

/// The first byte in [p, limit) that ends a line, or limit.
inline const char *lineEnd(const char *p, const char *limit) noexcept
{
    return firstStop<false>(p, limit);
}

} // namespace linesplit
