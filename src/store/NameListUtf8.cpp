// NameListUtf8: the sort of a UTF-8 list by its names' keys (case folded over
// all of Unicode, stress marks left out) on two threads, and the head of such
// a list sorted alone for the first paint. Windows-1251 lists sort by their
// bytes' ranks in NameList.cpp.
//
// The file's divisions:
//   - an entry being sorted and the last word between equal keys: KeyedEntry,
//     compareBytes
//   - sortUtf8, sortedHeadUtf8

#include "NameList.h"

#include "Parallel.h"
#include "Utf8.h"

#include <algorithm>
#include <cstring>

namespace
{

// Entries ahead of the one at hand whose bytes are asked for early, as in the
// Windows-1251 sort: they lie all over the file.
constexpr std::size_t kAhead = 16;

} // namespace

namespace
{

// An entry of a UTF-8 list being sorted: the packed leading weights of its
// key, which tell most pairs apart, and its place in file order.
struct KeyedEntry {
    std::uint64_t key;
    std::uint32_t index;
    // Its capitals' bits (see capitals_), read with the key.
    std::uint8_t capitals;
};

// Equal keys: capitals first (they come first in UTF-8 as in the code
// page), a shorter name first, then file order.
int compareBytes(QByteArrayView a, QByteArrayView b) noexcept
{
    const std::size_t n = std::size_t(std::min(a.size(), b.size()));
    if (n)
        if (const int d = std::memcmp(a.data(), b.data(), n))
            return d;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

void NameList::sortUtf8()
{
    grouped_ = false;
    const std::size_t n = std::size_t(count());
    if (n < 2) {
        decltype(capitals_)().swap(capitals_);
        groupByCase();
        return;
    }
    UninitVector<KeyedEntry> entries(n);
    UninitVector<std::uint64_t> known;
    known.swap(headKeys_);
    const bool haveKeys = known.size() == n && capitals_.size() == n;
    if (haveKeys) {
        for (std::size_t i = 0; i < n; ++i)
            entries[i] = KeyedEntry{known[i], std::uint32_t(i), capitals_[i]};
    }
    decltype(known)().swap(known);
    auto makeKeys = [&](std::size_t from, std::size_t to) {
        if (haveKeys)
            return;
        for (std::size_t i = from; i < to; ++i) {
            if (i + kAhead < to)
                prefetchEntry(i + kAhead);
            std::uint8_t capitals = 0;
            const std::uint64_t key = utf8::packedKey(at(qsizetype(i)), capitals);
            entries[i] = KeyedEntry{key, std::uint32_t(i), capitals};
        }
    };
    const auto less = [&](const KeyedEntry &a, const KeyedEntry &b) {
        if (a.key != b.key)
            return a.key < b.key;
        const QByteArrayView na = at(qsizetype(a.index));
        const QByteArrayView nb = at(qsizetype(b.index));
        if (const int d = utf8::compareKeys(na, nb))
            return d < 0;
        if (const int d = compareBytes(na, nb))
            return d < 0;
        return a.index < b.index;
    };
    const auto first = entries.begin();
    const auto last = entries.end();
    if (parallel::worthAThread(n)) {
        const auto mid = first + std::ptrdiff_t(n / 2);
        parallel::both(
            [&] {
                makeKeys(n / 2, n);
                std::sort(mid, last, less);
            },
            [&] {
                makeKeys(0, n / 2);
                std::sort(first, mid, less);
            });
        std::inplace_merge(first, mid, last, less);
    } else {
        makeKeys(0, n);
        std::sort(first, last, less);
    }
    UninitVector<std::uint32_t> sorted(n);
    capitals_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        sorted[i] = starts_[entries[i].index];
        capitals_[i] = entries[i].capitals;
    }
    starts_.swap(sorted);
    decltype(entries)().swap(entries);
    groupByCase();
}

NameList NameList::sortedHeadUtf8(qsizetype rows) const
{
    NameList head;
    head.file_ = file_;
    head.extra_ = extra_;
    head.suffix_ = suffix_;
    head.encoding_ = encoding_;
    const auto n = std::size_t(count());
    if (n <= std::size_t(rows)) {
        head.starts_ = starts_;
        head.sortInPlace();
        return head;
    }
    // Every entry whose packed key is no larger than the rows-th smallest:
    // all that sort before any of them are in.
    UninitVector<std::uint64_t> keys(n);
    UninitVector<std::uint8_t> capitals(n);
    auto makeKeys = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i + kAhead < to)
                prefetchEntry(i + kAhead);
            keys[i] = utf8::packedKey(at(qsizetype(i)), capitals[i]);
        }
    };
    if (parallel::worthAThread(n))
        parallel::both([&] { makeKeys(n / 2, n); }, [&] { makeKeys(0, n / 2); });
    else
        makeKeys(0, n);
    UninitVector<std::uint64_t> smallest(keys);
    const auto wanted = std::size_t(std::max<qsizetype>(rows, 1));
    std::nth_element(smallest.begin(), smallest.begin() + std::ptrdiff_t(wanted - 1),
                     smallest.end());
    const std::uint64_t bound = smallest[wanted - 1];
    decltype(smallest)().swap(smallest);
    for (std::size_t i = 0; i < n; ++i) {
        if (keys[i] <= bound)
            head.starts_.push_back(starts_[i]);
    }
    head.sortInPlace();
    headKeys_.swap(keys);
    capitals_.swap(capitals);
    return head;
}
