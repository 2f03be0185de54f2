// NameIndex: the hash, the probing, and the build: the fill in line order,
// with the hashing of the next lines beside it on a second thread.
//
// The file's divisions:
//   - the hash of a folded name and the compare of a name: foldedHash,
//     namePrefixIs
//   - the table: probeFor, allocate, insertOrFind
//   - the build: blocks of hashes made beside the fill, the picks on the way
//   - lookups: find, and findMany, a block of lookups in stages
//   - from the table alone: markFirstLines
//   - keeping it right: add, invalidate
#include "NameIndex.h"

#include "Codec.h"
#include "Cp1251.h"
#include "Cpu.h"
#include "LineText.h"
#include "Parallel.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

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

// The hash of a name as \a Codec folds it; both keep the low 16 bits clear
// and bit 16 set.
template <class Codec> std::uint64_t hashOf(QByteArrayView name) noexcept;
template <> std::uint64_t hashOf<codec::Cp1251>(QByteArrayView name) noexcept
{
    return foldedHash(name);
}
template <> std::uint64_t hashOf<codec::Utf8>(QByteArrayView name) noexcept
{
    return utf8::foldedHash(name);
}

// Whether the \a name.size() bytes at \a p equal \a name without regard to
// case and hold no "=" or line break: followed by an "=", they are then the
// whole name of the line they start. Only letters fold, so a name asked for
// that holds an "=" or a line break is no line's.
bool namePrefixIs(const char *p, QByteArrayView name,
                  const std::array<unsigned char, 256> &f) noexcept
{
    for (qsizetype k = 0; k < name.size(); ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        if (f[c] != f[static_cast<unsigned char>(name[k])] || c == '=' || c == '\r' || c == '\n')
            return false;
    }
    return true;
}

// namePrefixIs for UTF-8: the bytes compare as folded code points.
bool namePrefixIsUtf8(const char *p, QByteArrayView name) noexcept
{
    const auto n = std::size_t(name.size());
    return !std::memchr(p, '=', n) && !std::memchr(p, '\r', n) && !std::memchr(p, '\n', n) &&
           utf8::equalsFolded(QByteArrayView(p, name.size()), name);
}

} // namespace

NameIndex::Probe NameIndex::probeFor(std::uint64_t hash, std::size_t slotCount,
                                     std::uint32_t lineMask) noexcept
{
    // 32 bits of the hash scaled to the table's size, which need not be a
    // power of two; the bits kept in the slot come from above them.
    const std::uint64_t bits = std::uint32_t(hash >> 16);
    return Probe{std::size_t((bits * slotCount) >> 32), std::uint32_t(hash >> 32) & ~lineMask};
}

void NameIndex::allocate(std::size_t lines)
{
    // Up to five sixths full: the hash bits kept in each slot make a probe
    // past another name cheap, and a smaller table misses the cache less;
    // the table is the largest thing a big dictionary holds beside its
    // bytes (four fifths measured no faster to build or look up, and 85% a
    // fifth slower to build). The size is no power of two,
    // which would leave up to half the table empty, tens of megabytes on a
    // big dictionary. A sixty-fourth more than the lines leaves room for the
    // few lines that edits put in before the next build.
    const std::size_t room = lines + lines / 64 + 16;
    UninitVector<std::uint32_t> table;
    table.assign(room + room / 5, kEmptySlot);
    slots_ = decltype(slots_)(std::move(table));
    const int lineBits = std::max(1, int(std::bit_width(std::uint64_t(room) + 1)));
    lineMask_ = lineBits >= 32 ? ~std::uint32_t(0) : ((std::uint32_t(1) << lineBits) - 1);
}

template <class Codec>
std::uint32_t NameIndex::insertOrFind(const LineText &lines, std::uint32_t *table,
                                      std::uint32_t line, const Probe &probe)
{
    const std::size_t size = slots_.size();
    for (std::size_t k = probe.start;; k = k + 1 == size ? 0 : k + 1) {
        std::uint32_t &slot = table[k];
        if (slot == kEmptySlot) {
            slot = probe.tag | line;
            return line;
        }
        if ((slot & ~lineMask_) == probe.tag &&
            Codec::equalsFolded(lines.nameAt(slot & lineMask_), lines.nameAt(line)))
            return slot & lineMask_;
    }
}

NameIndex::Picked NameIndex::build(const LineText &lines, Pick pick, Pick pickByName)
{
    return codec::dispatch(lines.encoding(),
                           [&](auto c) { return buildWith<decltype(c)>(lines, pick, pickByName); });
}

template <class Codec>
NameIndex::Picked NameIndex::buildWith(const LineText &lines, Pick pick, Pick pickByName)
{
    const auto total = std::size_t(lines.count());

    // Every name is hashed, with kPickedBit telling whether the line's own
    // value is picked and kNamePickedBit whether its name is: reading the
    // lines is the part worth two cores. The hashes of one block of lines at
    // a time are kept, not those of the whole list: eight bytes a line would
    // be a good part of the memory a big dictionary takes, and a block's
    // hashes are still in the cache when the fill reads them.
    // A small list takes a few blocks too, so that it goes the way of a big
    // one when a test makes it take two threads. A block's size stays the
    // same however long the list: both buffers are held while the table
    // fills, the moment a big dictionary's memory peaks, and a thirty-second
    // of ten million words' lines took 16 MB there.
    const std::size_t kBlock =
        std::max(std::min(std::size_t(1) << 16, (total + 3) / 4), std::size_t(1));
    UninitVector<std::uint64_t> hashes(std::min(total, kBlock));
    auto hashRange = [&](std::size_t from, std::size_t to, std::uint64_t *out) {
        for (std::size_t i = from; i < to; ++i) {
            QByteArrayView name;
            QByteArrayView value;
            if (!lines.split(qsizetype(i), name, value)) {
                out[i - from] = kNoName;
                continue;
            }
            const bool picked = pick && pick(value);
            const bool namePicked = pickByName && pickByName(name);
            out[i - from] =
                hashOf<Codec>(name) | (picked ? kPickedBit : 0) | (namePicked ? kNamePickedBit : 0);
        }
    };
    const bool twoThreads = parallel::worthAThread(total);

    // Then the names go into the table in line order; a line is picked when
    // its first namesake's own value was, which a bit per line remembers
    // past the block it was hashed in.
    allocate(total);
    std::vector<std::uint32_t> namesakes;
    std::vector<std::uint64_t> valuePicked(pick ? (total + 63) / 64 : 0);
    Picked picked;
    // Room for every line claims only addresses; the pages are touched as
    // the lists fill. Grown by doubling instead, each list left its smaller
    // blocks behind in the heap, megabytes at the peak of a big load.
    if (pick)
        picked.named.reserve(total);
    // The table is far larger than the caches: fetch the slot of a name some
    // lines ahead, so that the misses overlap instead of queueing.
    constexpr std::size_t kAhead = 48;
    const std::size_t size = slots_.size();
    std::uint32_t *const table = slots_.own().data();
    auto fill = [&](std::size_t from, std::size_t to, const std::uint64_t *block) {
        const std::size_t n = to - from;
        for (std::size_t k = 0; k < n; ++k) {
            if (k + kAhead < n && block[k + kAhead] != kNoName)
                cpu::prefetch(&slots_[probeFor(block[k + kAhead], size, lineMask_).start]);
            const std::uint64_t h = block[k];
            const std::size_t i = from + k;
            if (h == kNoName) {
                if (pick)
                    picked.unnamed.push_back(std::uint32_t(i));
                continue;
            }
            if (h & kPickedBit)
                valuePicked[i / 64] |= std::uint64_t(1) << (i % 64);
            const std::uint32_t first =
                insertOrFind<Codec>(lines, table, std::uint32_t(i), probeFor(h));
            if (first != std::uint32_t(i))
                namesakes.push_back(first);
            if (pick && (valuePicked[first / 64] >> (first % 64) & 1))
                picked.named.push_back(std::uint32_t(i));
            if (h & kNamePickedBit)
                picked.byName.push_back(std::uint32_t(i));
        }
    };
    const std::size_t blocks = (total + kBlock - 1) / kBlock;
    if (!twoThreads || blocks < 2) {
        for (std::size_t from = 0; from < total; from += kBlock) {
            const std::size_t to = std::min(total, from + kBlock);
            hashRange(from, to, hashes.data());
            fill(from, to, hashes.data());
        }
    } else {
        // The fill must go in line order on one thread. The other hashes the
        // next block meanwhile, into the other of two buffers, and the
        // filling thread, done with its block before the next is hashed,
        // takes pieces of that one itself: whichever of hashing and filling
        // takes longer (hashing, most of all for UTF-8 names), both cores
        // work all along. A piece is a share of a block, claimed in order.
        UninitVector<std::uint64_t> other(kBlock);
        std::uint64_t *const buffers[2] = {hashes.data(), other.data()};
        constexpr std::size_t kPieces = 8;
        const std::size_t pieceLines = (kBlock + kPieces - 1) / kPieces;
        // A lock and a condition rather than waits on atomics: the C++
        // library's atomic waits lost a wake-up under MinGW's threads.
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t claimed = 0; // pieces handed out, block by block
        std::size_t filled = 0;  // blocks filled
        bool stopped = false;    // the fill failed: hash no more
        // Pieces hashed of the two blocks that the buffers hold.
        std::size_t piecesDone[2] = {0, 0};
        auto piecesOf = [&](std::size_t b) {
            const std::size_t lines = std::min(total, (b + 1) * kBlock) - b * kBlock;
            return (lines + pieceLines - 1) / pieceLines;
        };
        // Under the lock: hands out the next piece when its block's buffer
        // is free (block b goes where block b - 2 was, once that is filled).
        auto claim = [&](std::size_t &block, std::size_t &piece) {
            const std::size_t b = claimed / kPieces;
            if (stopped || b >= blocks || b >= filled + 2)
                return false;
            block = b;
            piece = claimed % kPieces;
            claimed = piece + 1 < piecesOf(b) ? claimed + 1 : (b + 1) * kPieces;
            return true;
        };
        auto hashPiece = [&](std::size_t b, std::size_t piece) {
            const std::size_t from = b * kBlock + piece * pieceLines;
            const std::size_t to = std::min({total, (b + 1) * kBlock, from + pieceLines});
            hashRange(from, to, buffers[b % 2] + piece * pieceLines);
            {
                const std::lock_guard lock(mutex);
                ++piecesDone[b % 2];
            }
            changed.notify_all();
        };
        parallel::both(
            [&] {
                for (;;) {
                    std::size_t b = 0;
                    std::size_t piece = 0;
                    bool got = false;
                    {
                        std::unique_lock lock(mutex);
                        changed.wait(lock, [&] {
                            return stopped || claimed / kPieces >= blocks ||
                                   (got = claim(b, piece));
                        });
                    }
                    if (!got)
                        return;
                    hashPiece(b, piece);
                }
            },
            [&] {
                try {
                    for (std::size_t b = 0; b < blocks; ++b) {
                        for (;;) {
                            std::size_t hb = 0;
                            std::size_t piece = 0;
                            {
                                std::unique_lock lock(mutex);
                                if (piecesDone[b % 2] == piecesOf(b))
                                    break;
                                if (!claim(hb, piece)) {
                                    // Every piece of it is being hashed.
                                    changed.wait(lock,
                                                 [&] { return piecesDone[b % 2] == piecesOf(b); });
                                    break;
                                }
                            }
                            hashPiece(hb, piece);
                        }
                        const std::size_t from = b * kBlock;
                        fill(from, std::min(total, from + kBlock), buffers[b % 2]);
                        {
                            const std::lock_guard lock(mutex);
                            piecesDone[b % 2] = 0;
                            filled = b + 1;
                        }
                        changed.notify_all();
                    }
                } catch (...) {
                    {
                        const std::lock_guard lock(mutex);
                        stopped = true;
                    }
                    changed.notify_all();
                    throw;
                }
            });
    }
    std::sort(namesakes.begin(), namesakes.end());
    namesakes.erase(std::unique(namesakes.begin(), namesakes.end()), namesakes.end());
    namesakes_ = std::move(namesakes);
    built_ = true;
    return picked;
}

qsizetype NameIndex::find(const LineText &lines, QByteArrayView name) const
{
    return codec::dispatch(lines.encoding(),
                           [&](auto c) { return findWith<decltype(c)>(lines, name); });
}

template <class Codec>
qsizetype NameIndex::findWith(const LineText &lines, QByteArrayView name) const
{
    const Probe probe = probeFor(hashOf<Codec>(name));
    const std::size_t size = slots_.size();
    for (std::size_t k = probe.start;; k = k + 1 == size ? 0 : k + 1) {
        const std::uint32_t slot = slots_[k];
        if (slot == kEmptySlot)
            return -1;
        if ((slot & ~lineMask_) == probe.tag &&
            Codec::equalsFolded(lines.nameAt(slot & lineMask_), name))
            return slot & lineMask_;
    }
}

void NameIndex::findMany(const LineText &lines, const QByteArrayView *names, std::size_t count,
                         qsizetype *out) const
{
    codec::dispatch(lines.encoding(), [&](auto c) {
        if (isSweptBatch(count))
            findManySweptWith<decltype(c)>(lines, names, count, out);
        else
            findManyWith<decltype(c)>(lines, names, count, out);
    });
}

bool NameIndex::isSweptBatch(std::size_t count) const noexcept
{
    // A cache line holds sixteen slots. Met in the table's order, even one
    // name for every four of its lines is read from memory that is near what
    // the last read, where in the batch's order each waits on its own.
    return count * 64 >= slots_.size() && count <= std::numeric_limits<std::uint32_t>::max();
}

template <class Codec>
void NameIndex::findManySweptWith(const LineText &lines, const QByteArrayView *names,
                                  std::size_t count, qsizetype *out) const
{
    // The names are sorted into buckets by the slot their probe starts at,
    // each bucket a few tens of kilobytes of the table, and probed bucket
    // after bucket. Only a name whose hash bits a slot matches goes on to
    // read the line there, as findManyWith's stages read it.
    if (count == 0)
        return;
    if (lines.count() == 0) {
        std::fill(out, out + count, qsizetype(-1));
        return;
    }
    const std::size_t size = slots_.size();
    struct Ask {
        std::uint32_t start;
        std::uint32_t tag;
        std::uint32_t name; // its place in the batch
    };
    const std::size_t buckets = std::clamp<std::size_t>(size / 8192, 1, 4096);
    const auto bucketOf = [&](std::uint32_t start) {
        return std::size_t(std::uint64_t(start) * buckets / size);
    };
    UninitVector<Ask> asks(count);
    std::vector<std::size_t> bucketAt(buckets + 1, 0);
    for (std::size_t k = 0; k < count; ++k) {
        const Probe probe = probeFor(hashOf<Codec>(names[k]));
        asks[k] = Ask{std::uint32_t(probe.start), probe.tag, std::uint32_t(k)};
        ++bucketAt[bucketOf(asks[k].start) + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b)
        bucketAt[b + 1] += bucketAt[b];
    UninitVector<Ask> sorted(count);
    for (const Ask &ask : asks)
        sorted[bucketAt[bucketOf(ask.start)]++] = ask;
    UninitVector<Ask>().swap(asks);

    struct Met {
        std::uint32_t name;
        std::uint32_t line;
        std::uint32_t slot; // where it was met
        std::uint32_t tag;
    };
    UninitVector<Met> met;
    // The slots of a bucket lie close together, but in no order: each is
    // fetched a few names ahead.
    constexpr std::size_t kSlotsAhead = 32;
    for (std::size_t k = 0; k < std::min(kSlotsAhead, count); ++k)
        cpu::prefetch(&slots_[sorted[k].start]);
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kSlotsAhead < count)
            cpu::prefetch(&slots_[sorted[k + kSlotsAhead].start]);
        const Ask &ask = sorted[k];
        for (std::size_t s = ask.start;; s = s + 1 == size ? 0 : s + 1) {
            const std::uint32_t slot = slots_[s];
            if (slot == kEmptySlot) {
                out[ask.name] = -1;
                break;
            }
            if ((slot & ~lineMask_) == ask.tag) {
                met.push_back(Met{ask.name, slot & lineMask_, std::uint32_t(s), ask.tag});
                break;
            }
        }
    }
    UninitVector<Ask>().swap(sorted);

    // The lines met lie anywhere: their starts are fetched two steps ahead
    // of the compare, their bytes and the names' one step ahead.
    const char *file = lines.fileBytes().constData();
    const char *changed = lines.changedBytes().constData();
    const auto fileSize = std::uint32_t(lines.fileBytes().size());
    const auto changedSize = std::uint32_t(lines.changedBytes().size());
    constexpr std::size_t kAhead = 16;
    const char *bytes[kAhead] = {};
    const auto fetchBytes = [&](const Met &m) -> const char * {
        const QByteArrayView name = names[m.name];
        const std::uint32_t start = lines.startOf(m.line);
        const bool inFile = start < fileSize;
        const std::uint64_t limit = inFile ? fileSize : fileSize + changedSize;
        cpu::prefetch(name.data());
        if (std::uint64_t(start) + std::uint64_t(name.size()) >= limit)
            return nullptr;
        const char *p = inFile ? file + start : changed + (start - fileSize);
        cpu::prefetch(p);
        cpu::prefetch(p + name.size());
        return p;
    };
    const std::size_t metCount = met.size();
    for (std::size_t i = 0; i < std::min(kAhead, metCount); ++i)
        lines.prefetchSpan(met[i].line);
    for (std::size_t i = 0; i < std::min(kAhead, metCount); ++i) {
        lines.prefetchSpan(i + kAhead < metCount ? met[i + kAhead].line : met[i].line);
        bytes[i] = fetchBytes(met[i]);
    }
    for (std::size_t i = 0; i < metCount; ++i) {
        const Met &m = met[i];
        const char *p = bytes[i % kAhead];
        if (i + kAhead < metCount) {
            if (i + 2 * kAhead < metCount)
                lines.prefetchSpan(met[i + 2 * kAhead].line);
            bytes[i % kAhead] = fetchBytes(met[i + kAhead]);
        }
        out[m.name] = lineOfMet<Codec>(lines, names[m.name], p, m.line, m.slot, m.tag);
    }
}

template <class Codec>
qsizetype NameIndex::lineOfMet(const LineText &lines, QByteArrayView name, const char *p,
                               std::uint32_t line, std::size_t metAt, std::uint32_t tag) const
{
    // The line met bears the name when an "=" follows that many bytes that
    // equal it, which spares looking for its "=".
    bool same = false;
    if constexpr (Codec::kFoldKeepsLength)
        same = p && p[name.size()] == '=' && namePrefixIs(p, name, cp1251::foldTable());
    else
        same = p && p[name.size()] == '=' && namePrefixIsUtf8(p, name);
    if (same)
        return line;
    // A name of another length in bytes may still be the one met, where
    // folding changes lengths.
    const std::size_t size = slots_.size();
    const std::size_t from = Codec::kFoldKeepsLength ? metAt + 1 : metAt;
    for (std::size_t s = from == size ? 0 : from;; s = s + 1 == size ? 0 : s + 1) {
        const std::uint32_t slot = slots_[s];
        if (slot == kEmptySlot)
            return -1;
        if ((slot & ~lineMask_) == tag && Codec::equalsFolded(lines.nameAt(slot & lineMask_), name))
            return slot & lineMask_;
    }
}

template <class Codec>
void NameIndex::findManyWith(const LineText &lines, const QByteArrayView *names, std::size_t count,
                             qsizetype *out) const
{
    // Each lookup waits on three reads far apart: its slot, the start of the
    // line there, that line's bytes. The lookups go in blocks through four
    // stages, each block one stage behind the one before it: while a block's
    // slots are fetched, the block before it reads its slots and fetches its
    // lines' starts, the one before that reads them and fetches the lines,
    // and the one before that compares its names with lines that have come
    // in meanwhile. So the waits overlap each other and the work, where a
    // block taking every stage in turn waited at each.
    if (count == 0)
        return;
    if (lines.count() == 0) {
        std::fill(out, out + count, qsizetype(-1));
        return;
    }
    constexpr std::size_t kBlock = 64;
    constexpr std::size_t kStages = 4;
    struct Block {
        Probe probes[kBlock];
        std::uint32_t
            met[kBlock]; // the line of the first slot whose hash bits match, or kEmptySlot
        std::size_t metAt[kBlock]; // that slot, or the empty one that ends the probe
        const char *bytes[kBlock]; // where that line starts; null past the end of the bytes
    };
    Block blocks[kStages];
    const std::size_t size = slots_.size();
    const char *file = lines.fileBytes().constData();
    const char *changed = lines.changedBytes().constData();
    const auto fileSize = std::uint32_t(lines.fileBytes().size());
    const auto changedSize = std::uint32_t(lines.changedBytes().size());
    const std::size_t blockCount = (count + kBlock - 1) / kBlock;
    auto lookupsIn = [&](std::size_t b) { return std::min(kBlock, count - b * kBlock); };

    auto fetchSlots = [&](std::size_t b) {
        Block &block = blocks[b % kStages];
        const QByteArrayView *blockNames = names + b * kBlock;
        for (std::size_t k = 0, n = lookupsIn(b); k < n; ++k) {
            block.probes[k] = probeFor(hashOf<Codec>(blockNames[k]));
            cpu::prefetch(&slots_[block.probes[k].start]);
        }
    };
    // The first slot whose hash bits match, past slots of other names: in a
    // table five sixths full a name is often a few slots on, and its line is
    // the one to fetch.
    auto readSlots = [&](std::size_t b) {
        Block &block = blocks[b % kStages];
        for (std::size_t k = 0, n = lookupsIn(b); k < n; ++k) {
            std::size_t s = block.probes[k].start;
            std::uint32_t line = kEmptySlot;
            for (;; s = s + 1 == size ? 0 : s + 1) {
                const std::uint32_t slot = slots_[s];
                if (slot == kEmptySlot)
                    break;
                if ((slot & ~lineMask_) == block.probes[k].tag) {
                    line = slot & lineMask_;
                    lines.prefetchSpan(line);
                    break;
                }
            }
            block.met[k] = line;
            block.metAt[k] = s;
        }
    };
    // Both ends of each name met, which may lie in two cache lines: the
    // compare reads the "=" after it first.
    auto readStarts = [&](std::size_t b) {
        Block &block = blocks[b % kStages];
        const QByteArrayView *blockNames = names + b * kBlock;
        for (std::size_t k = 0, n = lookupsIn(b); k < n; ++k) {
            block.bytes[k] = nullptr;
            if (block.met[k] == kEmptySlot)
                continue;
            const std::uint32_t start = lines.startOf(block.met[k]);
            const bool inFile = start < fileSize;
            const std::uint64_t limit = inFile ? fileSize : fileSize + changedSize;
            if (std::uint64_t(start) + std::uint64_t(blockNames[k].size()) >= limit)
                continue;
            const char *p = inFile ? file + start : changed + (start - fileSize);
            cpu::prefetch(p);
            cpu::prefetch(p + blockNames[k].size());
            block.bytes[k] = p;
        }
    };
    auto compare = [&](std::size_t b) {
        const Block &block = blocks[b % kStages];
        const QByteArrayView *blockNames = names + b * kBlock;
        qsizetype *blockOut = out + b * kBlock;
        for (std::size_t k = 0, n = lookupsIn(b); k < n; ++k) {
            blockOut[k] = block.met[k] == kEmptySlot
                              ? -1
                              : lineOfMet<Codec>(lines, blockNames[k], block.bytes[k], block.met[k],
                                                 block.metAt[k], block.probes[k].tag);
        }
    };
    for (std::size_t step = 0; step < blockCount + kStages - 1; ++step) {
        if (step < blockCount)
            fetchSlots(step);
        if (step >= 1 && step - 1 < blockCount)
            readSlots(step - 1);
        if (step >= 2 && step - 2 < blockCount)
            readStarts(step - 2);
        if (step >= 3 && step - 3 < blockCount)
            compare(step - 3);
    }
}

void NameIndex::markFirstLines(std::uint64_t *bits, std::size_t words) const
{
    // The table holds exactly one slot for each name, the first line that
    // bears it: a build and add() keep a later namesake out.
    auto mark = [&](std::size_t from, std::size_t to, std::uint64_t *into) {
        for (std::size_t k = from; k < to; ++k) {
            const std::uint32_t slot = slots_[k];
            if (slot != kEmptySlot) {
                const std::uint32_t line = slot & lineMask_;
                into[line / 64] |= std::uint64_t(1) << (line % 64);
            }
        }
    };
    const std::size_t size = slots_.size();
    if (!parallel::worthAThread(size)) {
        mark(0, size, bits);
        return;
    }
    // Every search of a big dictionary starts with this walk over a table of
    // a hundred megabytes: half of it on each core, the second half's marks
    // in bits of their own, added in at the end.
    std::vector<std::uint64_t> second(words, 0);
    parallel::both([&] { mark(size / 2, size, second.data()); }, [&] { mark(0, size / 2, bits); });
    for (std::size_t w = 0; w < words; ++w)
        bits[w] |= second[w];
}

void NameIndex::add(const LineText &lines, qsizetype line)
{
    if (!built_)
        return;
    // Room for the line number in a slot, and the table no fuller than a
    // build would make it; else the next lookup builds a bigger one.
    if (std::uint32_t(line) + 1 >= lineMask_ || std::size_t(line + 1) * 6 > slots_.size() * 5) {
        invalidate();
        return;
    }
    if (!lines.hasName(line))
        return;
    codec::dispatch(lines.encoding(), [&](auto c) {
        using Codec = decltype(c);
        const std::uint32_t first =
            insertOrFind<Codec>(lines, slots_.own().data(), std::uint32_t(line),
                                probeFor(hashOf<Codec>(lines.nameAt(line))));
        if (first != std::uint32_t(line))
            noteNamesakes(first);
    });
}

void NameIndex::noteNamesakes(std::uint32_t first)
{
    const auto at = std::lower_bound(namesakes_.begin(), namesakes_.end(), first);
    if (at == namesakes_.end() || *at != first)
        namesakes_.insert(at, first);
}

void NameIndex::moveLines(std::uint32_t from, int delta)
{
    const std::uint32_t mask = lineMask_;
    const auto step = std::uint32_t(delta);
    auto shift = [&](std::uint32_t *slot, std::uint32_t *end) {
        // Without a branch, so that the compiler does several slots at once:
        // a pass over a big table then costs about what reading it does.
        // An empty slot holds every bit, and so the largest line number.
        for (; slot != end; ++slot) {
            const std::uint32_t s = *slot;
            const std::uint32_t moves =
                std::uint32_t((s & mask) >= from) & std::uint32_t(s != kEmptySlot);
            *slot = s + step * moves;
        }
    };
    std::uint32_t *const table = slots_.own().data();
    const std::size_t size = slots_.size();
    if (parallel::worthAThread(size))
        parallel::both([&] { shift(table + size / 2, table + size); },
                       [&] { shift(table, table + size / 2); });
    else
        shift(table, table + size);
    for (std::uint32_t &first : namesakes_) {
        if (first >= from)
            first = std::uint32_t(std::int64_t(first) + delta);
    }
}

template <class Codec>
void NameIndex::emptySlot(const LineText &lines, std::uint32_t *table, std::size_t k)
{
    // Linear probing without tombstones: a slot further on whose probe
    // starts at or before the emptied one moves into it, and so on.
    const std::size_t size = slots_.size();
    std::size_t hole = k;
    table[hole] = kEmptySlot;
    for (std::size_t j = k + 1 == size ? 0 : k + 1; table[j] != kEmptySlot;
         j = j + 1 == size ? 0 : j + 1) {
        const std::size_t home =
            probeFor(hashOf<Codec>(lines.nameAt(qsizetype(table[j] & lineMask_)))).start;
        const bool reachable = hole <= j ? hole < home && home <= j : hole < home || home <= j;
        if (reachable)
            continue;
        table[hole] = table[j];
        table[j] = kEmptySlot;
        hole = j;
    }
}

qsizetype NameIndex::remove(const LineText &lines, qsizetype line)
{
    return codec::dispatch(lines.encoding(), [&](auto c) {
        return removeWith<decltype(c)>(lines, std::uint32_t(line));
    });
}

template <class Codec> qsizetype NameIndex::removeWith(const LineText &lines, std::uint32_t line)
{
    qsizetype firstAfter = -1;
    if (lines.hasName(line)) {
        const QByteArrayView name = lines.nameAt(line);
        const Probe probe = probeFor(hashOf<Codec>(name));
        std::uint32_t *const table = slots_.own().data();
        const std::size_t size = slots_.size();
        std::size_t k = probe.start;
        for (;; k = k + 1 == size ? 0 : k + 1) {
            const std::uint32_t slot = table[k];
            if (slot == kEmptySlot) {
                // The index did not know the line: it cannot be kept.
                invalidate();
                return -1;
            }
            if ((slot & ~lineMask_) == probe.tag &&
                Codec::equalsFolded(lines.nameAt(slot & lineMask_), name))
                break;
        }
        const std::uint32_t first = table[k] & lineMask_;
        if (first != line) {
            firstAfter = first; // above it, where it stays
        } else {
            const auto noted = std::lower_bound(namesakes_.begin(), namesakes_.end(), line);
            qsizetype next = -1;
            if (noted != namesakes_.end() && *noted == line) {
                namesakes_.erase(noted);
                for (qsizetype i = line + 1; i < lines.count() && next < 0; ++i) {
                    if (lines.hasName(i) && Codec::equalsFolded(lines.nameAt(i), name))
                        next = i;
                }
            }
            if (next < 0) {
                emptySlot<Codec>(lines, table, k);
            } else {
                table[k] = (table[k] & ~lineMask_) | std::uint32_t(next);
                // It may have namesakes further down: a later removal looks.
                noteNamesakes(std::uint32_t(next));
                firstAfter = next - 1;
            }
        }
    }
    moveLines(line + 1, -1);
    return firstAfter;
}

void NameIndex::insert(const LineText &lines, qsizetype line)
{
    if (!built_)
        return;
    // Room for every line number in a slot, and the table no fuller than a
    // build would make it.
    const auto count = std::size_t(lines.count());
    if (count + 1 >= lineMask_ || count * 6 > slots_.size() * 5) {
        invalidate();
        return;
    }
    codec::dispatch(lines.encoding(),
                    [&](auto c) { insertWith<decltype(c)>(lines, std::uint32_t(line)); });
}

template <class Codec> void NameIndex::insertWith(const LineText &lines, std::uint32_t line)
{
    moveLines(line, 1);
    if (!lines.hasName(line))
        return;
    const QByteArrayView name = lines.nameAt(line);
    const Probe probe = probeFor(hashOf<Codec>(name));
    std::uint32_t *const table = slots_.own().data();
    const std::size_t size = slots_.size();
    for (std::size_t k = probe.start;; k = k + 1 == size ? 0 : k + 1) {
        const std::uint32_t slot = table[k];
        if (slot == kEmptySlot) {
            table[k] = probe.tag | line;
            return;
        }
        if ((slot & ~lineMask_) == probe.tag &&
            Codec::equalsFolded(lines.nameAt(slot & lineMask_), name)) {
            const std::uint32_t first = slot & lineMask_;
            if (first > line)
                table[k] = probe.tag | line;
            noteNamesakes(std::min(first, line));
            return;
        }
    }
}

void NameIndex::invalidate() noexcept
{
    built_ = false;
    slots_.clear();
    namesakes_.clear();
}
