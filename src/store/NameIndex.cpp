// NameIndex: the hash, the probing within one half of the table, the build
// on one or two threads, and the fallback when a half runs out of room.
#include "NameIndex.h"

#include "Cp1251.h"
#include "LineList.h"
#include "Parallel.h"

#include <algorithm>
#include <atomic>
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
// What an insert answers when its half of the table has no room left.
constexpr std::uint32_t kTableFull = kEmptySlot;
// The hash of a line without a name.
constexpr std::uint64_t kNoName = 0;
// Bit 0 of a line's hash during a build: the line's own value is picked.
constexpr std::uint64_t kPickedBit = 1;

std::atomic<bool> crowding{false};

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

NameIndex::ScopedCrowding::ScopedCrowding() noexcept : saved_(crowding.exchange(true)) {}

NameIndex::ScopedCrowding::~ScopedCrowding()
{
    crowding.store(saved_);
}

std::uint64_t NameIndex::hashOf(QByteArrayView name) const noexcept
{
    const std::uint64_t h = foldedHash(name);
    return crowded_ ? h | (std::uint64_t(1) << 63) : h;
}

NameIndex::Probe NameIndex::probeFor(std::uint64_t h) const noexcept
{
    const std::size_t half = slots_.size() / 2;
    return Probe{(h >> 63) ? half : 0, half - 1, std::size_t(h >> 16) & (half - 1),
                 std::uint32_t(h >> 32) & ~lineMask_};
}

void NameIndex::allocate(std::size_t lines, bool roomForAll)
{
    // Up to four fifths full: the hash bits kept in each slot make a probe
    // past another name cheap, and a smaller table misses the cache less.
    // Names that crowd into one half get a table where each half could hold
    // them all.
    std::size_t capacity = 16;
    while (roomForAll ? capacity < 2 * (lines + 2) : capacity * 4 < lines * 5)
        capacity <<= 1;
    slots_.assign(capacity, kEmptySlot);
    halfUsed_[0].count = halfUsed_[1].count = 0;
    const int lineBits = std::max(1, int(std::bit_width(std::uint64_t(lines) + 1)));
    lineMask_ = lineBits >= 32 ? ~std::uint32_t(0) : ((std::uint32_t(1) << lineBits) - 1);
}

std::uint32_t NameIndex::insertOrFind(const LineList &lines, std::uint32_t line, const Probe &probe)
{
    for (std::size_t k = probe.start;; k = (k + 1) & probe.mask) {
        std::uint32_t &slot = slots_[probe.base + k];
        if (slot == kEmptySlot) {
            // A half always keeps one slot empty, so that every probe ends.
            std::size_t &used = halfUsed_[probe.base != 0 ? 1 : 0].count;
            if (used + 2 > probe.mask + 1)
                return kTableFull;
            ++used;
            slot = probe.tag | line;
            return line;
        }
        if ((slot & ~lineMask_) == probe.tag &&
            cp1251::equalsFolded(lines.nameAt(slot & lineMask_), lines.nameAt(line)))
            return slot & lineMask_;
    }
}

NameIndex::Picked NameIndex::build(const LineList &lines, Pick pick)
{
    crowded_ = crowding.load();
    const auto total = std::size_t(lines.count());
    const bool twoThreads = parallel::worthAThread(total);

    // First every name is hashed, with kPickedBit telling whether the line's
    // own value is picked: the lines are read in order, a half per thread.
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
            const bool picked = pick && pick(line.sliced(nameLength + 1));
            hashes[i] = hashOf(line.first(nameLength)) | (picked ? kPickedBit : 0);
        }
    };
    if (twoThreads)
        parallel::both([&] { hashRange(total / 2, total); }, [&] { hashRange(0, total / 2); });
    else
        hashRange(0, total);

    // Then the names go into the table in line order. On two threads each
    // takes the names of its half of the table; a line is picked when its
    // first namesake's own value was.
    auto fill = [&](int part, int parts, std::vector<std::uint32_t> &named,
                    std::vector<std::uint32_t> *unnamed) {
        // The table is far larger than the caches: fetch the slot of a name
        // some lines ahead, so that the misses overlap instead of queueing.
        constexpr std::size_t kAhead = 48;
        for (std::size_t i = 0; i < total; ++i) {
            if (i + kAhead < total && hashes[i + kAhead] != kNoName) {
                const Probe ahead = probeFor(hashes[i + kAhead]);
                LEXOMIR_PREFETCH(&slots_[ahead.base + ahead.start]);
            }
            const std::uint64_t h = hashes[i];
            if (h == kNoName) {
                if (pick && unnamed)
                    unnamed->push_back(std::uint32_t(i));
                continue;
            }
            const Probe probe = probeFor(h);
            if (parts > 1 && int(probe.base != 0) != part)
                continue;
            const std::uint32_t first = insertOrFind(lines, std::uint32_t(i), probe);
            if (first == kTableFull)
                return false;
            if (pick && (hashes[first] & kPickedBit))
                named.push_back(std::uint32_t(i));
        }
        return true;
    };
    Picked picked;
    for (const bool roomForAll : {false, true}) {
        allocate(total, roomForAll);
        picked = Picked();
        if (!twoThreads) {
            if (fill(0, 1, picked.named, &picked.unnamed))
                break;
            continue;
        }
        parallel::OnOwnCacheLine<std::vector<std::uint32_t>> secondHalf;
        bool firstFilled = false;
        bool secondFilled = false;
        parallel::both([&] { secondFilled = fill(1, 2, secondHalf.value, nullptr); },
                       [&] { firstFilled = fill(0, 2, picked.named, &picked.unnamed); });
        if (!firstFilled || !secondFilled)
            continue;
        std::vector<std::uint32_t> merged(picked.named.size() + secondHalf.value.size());
        std::merge(picked.named.begin(), picked.named.end(), secondHalf.value.begin(),
                   secondHalf.value.end(), merged.begin());
        picked.named.swap(merged);
        break;
    }
    built_ = true;
    return picked;
}

qsizetype NameIndex::find(const LineList &lines, QByteArrayView name) const
{
    const Probe probe = probeFor(hashOf(name));
    for (std::size_t k = probe.start;; k = (k + 1) & probe.mask) {
        const std::uint32_t slot = slots_[probe.base + k];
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
    if (insertOrFind(lines, std::uint32_t(line), probeFor(hashOf(lines.nameAt(line)))) ==
        kTableFull)
        invalidate();
}

void NameIndex::invalidate() noexcept
{
    built_ = false;
    decltype(slots_)().swap(slots_);
}
