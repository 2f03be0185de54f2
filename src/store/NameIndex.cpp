// NameIndex: the hash, the probing, and the build: hashing on one or two
// threads, then the fill in line order.
#include "NameIndex.h"

#include "Cp1251.h"
#include "LineList.h"
#include "Parallel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__GNUC__) || defined(__clang__)
#define LEXOMIR_PREFETCH(p) __builtin_prefetch(p)
#else
#define LEXOMIR_PREFETCH(p) ((void)0)
#endif

namespace
{

constexpr std::uint32_t kEmptySlot = std::numeric_limits<std::uint32_t>::max();
// The hash of a line without a name.
constexpr std::uint64_t kNoName = 0;
// Bits of a line's hash during a build: the line's own value is picked, and
// its name is.
constexpr std::uint64_t kPickedBit = 1;
constexpr std::uint64_t kNamePickedBit = 2;

// Hashes the case-folded name eight bytes at a time. The low 16 bits are
// left clear (a build keeps a flag there) and bit 16 set, so a hash is never
// kNoName.
std::uint64_t foldedHash(QByteArrayView name) noexcept
{
    const auto &f = cp1251::foldTable();
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    const auto *p = reinterpret_cast<const unsigned char *>(name.data());
    const std::size_t n = std::size_t(name.size());
    std::uint64_t h = 0x243F6A8885A308D3ULL ^ (std::uint64_t(n) * kMul);
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        std::uint64_t w = 0;
        for (int j = 0; j < 8; ++j)
            w |= std::uint64_t(f[p[k + j]]) << (8 * j);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    if (k < n) {
        std::uint64_t w = 0;
        for (int j = 0; k + std::size_t(j) < n; ++j)
            w |= std::uint64_t(f[p[k + j]]) << (8 * j);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    return (h & ~std::uint64_t(0xFFFF)) | 0x10000;
}

} // namespace

NameIndex::Probe NameIndex::probeFor(std::uint64_t hash, std::size_t mask,
                                     std::uint32_t lineMask) noexcept
{
    return Probe{std::size_t(hash >> 16) & mask, std::uint32_t(hash >> 32) & ~lineMask};
}

void NameIndex::allocate(std::size_t lines)
{
    // Up to four fifths full: the hash bits kept in each slot make a probe
    // past another name cheap, and a smaller table misses the cache less.
    std::size_t capacity = 16;
    while (capacity * 4 < lines * 5)
        capacity <<= 1;
    slots_.assign(capacity, kEmptySlot);
    const int lineBits = std::max(1, int(std::bit_width(std::uint64_t(lines) + 1)));
    lineMask_ = lineBits >= 32 ? ~std::uint32_t(0) : ((std::uint32_t(1) << lineBits) - 1);
}

std::uint32_t NameIndex::insertOrFind(const LineList &lines, std::uint32_t line, const Probe &probe)
{
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = probe.start;; k = (k + 1) & mask) {
        std::uint32_t &slot = slots_[k];
        if (slot == kEmptySlot) {
            slot = probe.tag | line;
            return line;
        }
        if ((slot & ~lineMask_) == probe.tag &&
            cp1251::equalsFolded(lines.nameAt(slot & lineMask_), lines.nameAt(line)))
            return slot & lineMask_;
    }
}

NameIndex::Picked NameIndex::build(const LineList &lines, Pick pick, Pick pickByName)
{
    const auto total = std::size_t(lines.count());

    // First every name is hashed, with kPickedBit telling whether the line's
    // own value is picked and kNamePickedBit whether its name is: reading the lines is the part
    // worth two cores.
    UninitVector<std::uint64_t> hashes(total);
    auto hashRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const QByteArrayView line = lines.line(qsizetype(i));
            const void *eq = std::memchr(line.data(), '=', std::size_t(line.size()));
            if (!eq) {
                hashes[i] = kNoName;
                continue;
            }
            const auto nameLength = qsizetype(static_cast<const char *>(eq) - line.data());
            const QByteArrayView name = line.first(nameLength);
            const bool picked = pick && pick(line.sliced(nameLength + 1));
            const bool namePicked = pickByName && pickByName(name);
            hashes[i] =
                foldedHash(name) | (picked ? kPickedBit : 0) | (namePicked ? kNamePickedBit : 0);
        }
    };
    if (parallel::worthAThread(total))
        parallel::both([&] { hashRange(total / 2, total); }, [&] { hashRange(0, total / 2); });
    else
        hashRange(0, total);

    // Then the names go into the table in line order; a line is picked when
    // its first namesake's own value was.
    allocate(total);
    Picked picked;
    // The table is far larger than the caches: fetch the slot of a name some
    // lines ahead, so that the misses overlap instead of queueing.
    constexpr std::size_t kAhead = 48;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = 0; i < total; ++i) {
        if (i + kAhead < total && hashes[i + kAhead] != kNoName)
            LEXOMIR_PREFETCH(&slots_[probeFor(hashes[i + kAhead], mask, lineMask_).start]);
        const std::uint64_t h = hashes[i];
        if (h == kNoName) {
            if (pick)
                picked.unnamed.push_back(std::uint32_t(i));
            continue;
        }
        const std::uint32_t first = insertOrFind(lines, std::uint32_t(i), probeFor(h));
        if (pick && (hashes[first] & kPickedBit))
            picked.named.push_back(std::uint32_t(i));
        if (h & kNamePickedBit)
            picked.byName.push_back(std::uint32_t(i));
    }
    built_ = true;
    return picked;
}

qsizetype NameIndex::find(const LineList &lines, QByteArrayView name) const
{
    const Probe probe = probeFor(foldedHash(name));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = probe.start;; k = (k + 1) & mask) {
        const std::uint32_t slot = slots_[k];
        if (slot == kEmptySlot)
            return -1;
        if ((slot & ~lineMask_) == probe.tag &&
            cp1251::equalsFolded(lines.nameAt(slot & lineMask_), name))
            return slot & lineMask_;
    }
}

void NameIndex::add(const LineList &lines, qsizetype line)
{
    if (!built_)
        return;
    // Room for the line number in a slot, and the table no fuller than a
    // build would make it; else the next lookup builds a bigger one.
    if (std::uint32_t(line) + 1 >= lineMask_ || std::size_t(line + 1) * 5 > slots_.size() * 4) {
        invalidate();
        return;
    }
    if (!lines.hasName(line))
        return;
    insertOrFind(lines, std::uint32_t(line), probeFor(foldedHash(lines.nameAt(line))));
}

void NameIndex::invalidate() noexcept
{
    built_ = false;
    decltype(slots_)().swap(slots_);
}
