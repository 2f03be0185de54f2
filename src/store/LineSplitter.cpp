// LineSplitter: the split of a text into lines, sixteen bytes at a time, in
// two halves at once for a big text.
#include "LineSplitter.h"

#include "Parallel.h"

#include <cstring>

namespace linesplit
{

namespace
{

// Splits bytes [from, to) of p, which must start a line, onto spans;
// returns how many bytes ended lines (CR and LF).
qsizetype splitRange(const char *p, qsizetype from, qsizetype to, Starts &spans)
{
    const qsizetype n = to;
    qsizetype terminatorBytes = 0;
    // Reserving only claims addresses; pages are touched as lines arrive.
    spans.reserve(spans.size() + std::size_t((to - from) / 16 + 16));
    // Every CR and every LF ends a line, except an LF right after a CR that
    // ended one: that pair is a single CR LF terminator.
    qsizetype lineStart = from;
    qsizetype lastCr = from - 2;
    auto terminator = [&](qsizetype t) {
        ++terminatorBytes;
        if (p[t] == '\n' && lastCr == t - 1) {
            lineStart = t + 1;
            return;
        }
        if (p[t] == '\r')
            lastCr = t;
        spans.push_back(std::uint32_t(lineStart));
        lineStart = t + 1;
    };
    qsizetype i = from;
#if defined(LEXOMIR_BYTES16)
    const cpu::Bytes16 lf = cpu::splat16('\n');
    const cpu::Bytes16 cr = cpu::splat16('\r');
    // Sixty-four bytes at a time, as a bit for each CR and each LF. The same
    // rule, told from the other end: a line ends at every LF and at every CR
    // that no LF follows, so a CR LF file takes one step a line rather than
    // two. No line ended here ends at a CR before an LF, so the bytes after
    // the blocks meet no CR that the rule above would pair. The byte after a
    // block tells about its last CR: the blocks stop short of the last one.
    auto crAndLf = [&](qsizetype at, std::uint64_t &crs) {
        std::uint64_t lfs = 0;
        crs = 0;
        for (int k = 0; k < 4; ++k) {
            const cpu::Bytes16 v = cpu::load16(p + at + 16 * k);
            lfs |= std::uint64_t(cpu::bits16(cpu::equal16(v, lf))) << (16 * k);
            crs |= std::uint64_t(cpu::bits16(cpu::equal16(v, cr))) << (16 * k);
        }
        return lfs;
    };
    for (; i + 64 < n; i += 64) {
        std::uint64_t crs = 0;
        const std::uint64_t lfs = crAndLf(i, crs);
        if (!(lfs | crs))
            continue;
        terminatorBytes += std::popcount(lfs) + std::popcount(crs);
        // The last CR of the block is followed by the next block's first byte.
        const std::uint64_t lfAfter = (lfs >> 1) | (std::uint64_t(p[i + 64] == '\n') << 63);
        std::uint64_t ends = lfs | (crs & ~lfAfter);
        while (ends) {
            const qsizetype t = i + std::countr_zero(ends);
            spans.push_back(std::uint32_t(lineStart));
            lineStart = t + 1;
            ends &= ends - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n' || p[i] == '\r')
            terminator(i);
    }
    if (lineStart < n)
        spans.push_back(std::uint32_t(lineStart));
    return terminatorBytes;
}

} // namespace

bool splitInto(const QByteArray &bytes, Starts &spans)
{
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    spans.clear();
    // A large text splits in two halves at once, the second starting after
    // the first LF past the middle: an LF always ends a line, so both halves
    // begin lines, and no CR LF pair straddles the cut.
    const void *lf = parallel::worthAThreadForBytes(std::size_t(n))
                         ? std::memchr(p + n / 2, '\n', std::size_t(n - n / 2))
                         : nullptr;
    // A line holds one terminator byte, two for CR LF, none when it is the
    // last and unterminated: twice as many bytes as lines means CR LF after
    // every line, which is what a save writes.
    if (!lf) {
        const qsizetype bytesOfEnds = splitRange(p, 0, n, spans);
        return bytesOfEnds == 2 * qsizetype(spans.size());
    }
    const qsizetype cut = static_cast<const char *>(lf) - p + 1;
    parallel::OnOwnCacheLine<Starts> second;
    spans.reserve(std::size_t(n / 16 + 16));
    qsizetype secondEnds = 0;
    qsizetype firstEnds = 0;
    parallel::both([&] { secondEnds = splitRange(p, cut, n, second.value); },
                   [&] { firstEnds = splitRange(p, 0, cut, spans); });
    spans.insert(spans.end(), second.value.begin(), second.value.end());
    return firstEnds + secondEnds == 2 * qsizetype(spans.size());
}

} // namespace linesplit
