// NameListUtf8: the sort of a UTF-8 list by its names' keys (case folded over
// all of Unicode, stress marks left out) on two threads, and the head of such
// a list sorted alone for the first paint. Windows-1251 lists sort by their
// bytes' ranks in NameList.cpp.
//
// The file's divisions:
//   - the last word between equal keys: compareBytes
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
        decltype(headKeys_)().swap(headKeys_);
        groupByCase();
        return;
    }
    // The entries that sortedHead keyed are sorted where they stand: no
    // second array of them, nor of their keys, beside the first.
    UninitVector<KeyedEntry> entries;
    entries.swap(headKeys_);
    const bool haveKeys = entries.size() == n && capitals_.size() == n;
    if (!haveKeys) {
        entries.resize(n);
        capitals_.resize(n);
    }
    auto makeKeys = [&](std::size_t from, std::size_t to) {
        if (haveKeys)
            return;
        for (std::size_t i = from; i < to; ++i) {
            if (i + kAhead < to)
                prefetchEntry(i + kAhead);
            const std::uint64_t key = utf8::packedKey(at(qsizetype(i)), capitals_[i]);
            entries[i] = KeyedEntry{std::uint32_t(key >> 32), std::uint32_t(key), std::uint32_t(i)};
        }
    };
    const auto less = [&](const KeyedEntry &a, const KeyedEntry &b) {
        if (a.key() != b.key())
            return a.key() < b.key();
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
        if (!haveKeys)
            parallel::both([&] { makeKeys(n / 2, n); }, [&] { makeKeys(0, n / 2); });
        parallel::sortOnBoth(first, last, less);
    } else {
        makeKeys(0, n);
        std::sort(first, last, less);
    }
    // The starts and the capitals go into display order through the sorted
    // entries themselves, whose keys are no longer needed.
    for (KeyedEntry &e : entries) {
        e.keyHigh = starts_[e.index];
        e.keyLow = capitals_[e.index];
    }
    for (std::size_t i = 0; i < n; ++i) {
        starts_[i] = entries[i].keyHigh;
        capitals_[i] = std::uint8_t(entries[i].keyLow);
    }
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
    // all that sort before any of them are in. Each half keeps its rows
    // smallest keys in a heap as it goes, rather than a copy of all the
    // keys being partly sorted afterwards.
    const auto wanted = std::size_t(std::max<qsizetype>(rows, 1));
    UninitVector<KeyedEntry> entries(n);
    UninitVector<std::uint8_t> capitals(n);
    auto makeKeys = [&](std::size_t from, std::size_t to, std::vector<std::uint64_t> &heap) {
        heap.reserve(wanted);
        for (std::size_t i = from; i < to; ++i) {
            if (i + kAhead < to)
                prefetchEntry(i + kAhead);
            const std::uint64_t key = utf8::packedKey(at(qsizetype(i)), capitals[i]);
            entries[i] = KeyedEntry{std::uint32_t(key >> 32), std::uint32_t(key), std::uint32_t(i)};
            if (heap.size() < wanted) {
                heap.push_back(key);
                std::push_heap(heap.begin(), heap.end());
            } else if (key < heap.front()) {
                std::pop_heap(heap.begin(), heap.end());
                heap.back() = key;
                std::push_heap(heap.begin(), heap.end());
            }
        }
    };
    std::vector<std::uint64_t> smallest;
    parallel::OnOwnCacheLine<std::vector<std::uint64_t>> second;
    if (parallel::worthAThread(n))
        parallel::both([&] { makeKeys(n / 2, n, second.value); },
                       [&] { makeKeys(0, n / 2, smallest); });
    else
        makeKeys(0, n, smallest);
    // The rows-th smallest of both halves' smallest.
    smallest.insert(smallest.end(), second.value.begin(), second.value.end());
    std::nth_element(smallest.begin(), smallest.begin() + std::ptrdiff_t(wanted - 1),
                     smallest.end());
    const std::uint64_t bound = smallest[wanted - 1];
    for (std::size_t i = 0; i < n; ++i) {
        if (entries[i].key() <= bound)
            head.starts_.push_back(starts_[i]);
    }
    head.sortInPlace();
    headKeys_.swap(entries);
    capitals_.swap(capitals);
    return head;
}
