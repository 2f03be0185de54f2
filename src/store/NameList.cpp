// NameList: taking the entries' lines, the sort by collation weight (on two
// threads), and the prefix search with its case groups.
//
// The file's divisions:
//   - collation: compareFolded, startsWithFolded, the capitals of a name,
//     the packed ranks of its first characters
//   - the sort: buckets by the first character, sortRange, sortInPlace
//   - taking the lines: words, wordsAndExpressions, expressions, of
//   - the head of a sorted list: sortedHead
//   - the prefix search: groupByCase, findPrefix
// (the UTF-8 sort, by the name key, is in NameListUtf8.cpp)

#include "NameList.h"

#include "Cp1251.h"
#include "Dictionary.h"
#include "Parallel.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>

namespace
{

// Compares by collation weight only: <0, 0 or >0.
int compareFolded(QByteArrayView a, QByteArrayView b) noexcept
{
    const auto &w = cp1251::collationTable();
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d =
            int(w[static_cast<unsigned char>(a[i])]) - int(w[static_cast<unsigned char>(b[i])]);
        if (d)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool startsWithFolded(QByteArrayView name, QByteArrayView prefix) noexcept
{
    return name.size() >= prefix.size() && cp1251::equalsFolded(name.first(prefix.size()), prefix);
}

// How many leading characters the case groups tell apart: 256 groups at most,
// and a prefix longer than this is rare and narrows the run by itself.
constexpr qsizetype kCaseChars = 8;

// Bit k set when character k (of the first \a chars) is a capital, that is a
// byte that folds to another. Two names that begin alike without regard to
// case begin alike letter for letter when these bits agree.
std::uint32_t capitalsOf(QByteArrayView name, qsizetype chars) noexcept
{
    const auto &f = cp1251::foldTable();
    std::uint32_t bits = 0;
    const qsizetype n = std::min(name.size(), chars);
    for (qsizetype k = 0; k < n; ++k) {
        const auto b = static_cast<unsigned char>(name[k]);
        if (f[b] != b)
            bits |= std::uint32_t(1) << k;
    }
    return bits;
}

// Bits of one character's rank in a packed sort key. A capital and its small
// letter share one weight, so there are fewer than 256 ranks, and one more
// than the rank still fits a byte. Eight bits rather than nine pack a fifth
// character into the key beside a few million entries' index: with four, a
// big list of short random names ties so often that the sort spends most of
// its time comparing names in full, all over the file's bytes.
constexpr int kRankBits = 8;

// The ranks of the first \a chars characters, one more than the rank each so
// that a shorter name sorts first, packed into one number: a name that sorts
// before another never gets a larger number.
std::uint64_t leadingRanks(QByteArrayView name, int chars) noexcept
{
    const auto &rank = cp1251::collationRanks();
    std::uint64_t key = 0;
    for (qsizetype k = 0; k < chars; ++k)
        key = (key << kRankBits) |
              (k < name.size() ? std::uint64_t(rank[static_cast<unsigned char>(name[k])]) + 1 : 0);
    return key;
}

} // namespace

namespace
{

// Entries are first dealt into buckets by their first character's rank, one
// more than it so that the empty name has a bucket of its own before all: a
// byte, as there are fewer ranks than bytes (see kRankBits).
constexpr std::size_t kBuckets = 256;

// Entries ahead of the one at hand whose bytes are asked for early: they lie
// all over the file, and a wait on memory for each in turn would take most
// of the time.
constexpr std::size_t kAhead = 16;

std::size_t bucketOf(QByteArrayView name) noexcept
{
    return name.isEmpty()
               ? 0
               : std::size_t(cp1251::collationRanks()[static_cast<unsigned char>(name[0])]) + 1;
}

} // namespace

void NameList::sortRange(std::size_t begin, std::size_t end, bool twoThreads, bool byStart,
                         UninitVector<std::uint64_t> &entries, std::uint8_t *capitals)
{
    // Each entry is one integer: the ranks of its characters past the first,
    // which every entry of a bucket shares (plus one, so a shorter name sorts
    // first), above the entry's place in the range: file order, or with
    // \a byStart where the line starts. Most
    // pairs differ there, and sorting plain integers is quick; the rest
    // compare in full.
    const std::size_t n = end - begin;
    if (n < 2) {
        if (n == 1)
            capitals[begin] = std::uint8_t(capitalsOf(at(qsizetype(begin)), kCaseChars));
        return;
    }
    const int indexBits = std::max(1, int(std::bit_width(n)));
    const int keyBits = 64 - indexBits;
    const int keyChars = keyBits / kRankBits;
    entries.resize(n);
    auto makeKeys = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i + kAhead < to)
                prefetchEntry(begin + i + kAhead);
            const QByteArrayView name = at(qsizetype(begin + i));
            capitals[begin + i] = std::uint8_t(capitalsOf(name, kCaseChars));
            entries[i] = (leadingRanks(name.isEmpty() ? name : name.sliced(1), keyChars)
                          << (keyBits - keyChars * kRankBits) << indexBits) |
                         i;
        }
    };
    const std::uint64_t indexMask = (std::uint64_t(1) << indexBits) - 1;
    const auto less = [&](std::uint64_t a, std::uint64_t b) {
        if ((a >> indexBits) != (b >> indexBits))
            return a < b;
        const std::uint32_t ia = std::uint32_t(a & indexMask);
        const std::uint32_t ib = std::uint32_t(b & indexMask);
        const QByteArrayView na = at(qsizetype(begin + ia));
        const QByteArrayView nb = at(qsizetype(begin + ib));
        if (const int d = compareFolded(na, nb))
            return d < 0;
        // Equal but for case: capitals first, then file order, so the
        // order never depends on the sort algorithm. An empty name may have
        // no bytes behind it at all, which memcmp must not be given.
        if (!na.isEmpty())
            if (const int d = std::memcmp(na.data(), nb.data(), std::size_t(na.size())))
                return d < 0;
        return byStart ? starts_[begin + ia] < starts_[begin + ib] : ia < ib;
    };
    const auto first = entries.begin();
    const auto last = first + std::ptrdiff_t(n);
    if (twoThreads) {
        // Split in place rather than two halves merged, whose buffer took
        // half the bucket: a real dictionary's commonest letter, «п» in
        // Russian, begins more than an eighth of its words.
        parallel::both([&] { makeKeys(n / 2, n); }, [&] { makeKeys(0, n / 2); });
        parallel::sortOnBoth(first, last, less);
    } else {
        makeKeys(0, n);
        std::sort(first, last, less);
    }
    // The starts themselves go into display order, and the capitals with
    // them: no second array of positions beside them.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = begin + std::size_t(entries[i] & indexMask);
        entries[i] = starts_[from] | std::uint64_t(capitals[from]) << 32;
    }
    for (std::size_t i = 0; i < n; ++i) {
        starts_[begin + i] = std::uint32_t(entries[i]);
        capitals[begin + i] = std::uint8_t(entries[i] >> 32);
    }
}

void NameList::sortInPlace()
{
    if (encoding_ == TextEncoding::Utf8) {
        sortUtf8();
        return;
    }
    // The bytes stay where they are; only the starts change places.
    grouped_ = false;
    decltype(capitals_)().swap(capitals_);
    const std::size_t n = std::size_t(count());
    if (n < 2) {
        groupByCase();
        return;
    }

    // The entries are dealt into buckets by their first character, and then
    // each bucket is sorted alone: the sort
    // keys are then needed for one bucket at a time, not for the whole list
    // at once, which would add twice the memory the list itself takes while
    // a big dictionary opens. A bucket's keys also pack one character more.
    const bool twoThreads = parallel::worthAThread(n);
    UninitVector<std::uint8_t> buckets(n);
    using Counts = std::array<std::size_t, kBuckets>;
    Counts firstCounts{};
    parallel::OnOwnCacheLine<Counts> secondCounts{};
    auto deal = [&](std::size_t from, std::size_t to, Counts &counts) {
        for (std::size_t i = from; i < to; ++i) {
            if (i + kAhead < to)
                prefetchEntry(i + kAhead);
            const std::size_t b = bucketOf(at(qsizetype(i)));
            buckets[i] = std::uint8_t(b);
            ++counts[b];
        }
    };
    const std::size_t half = twoThreads ? n / 2 : n;
    if (twoThreads)
        parallel::both([&] { deal(half, n, secondCounts.value); },
                       [&] { deal(0, half, firstCounts); });
    else
        deal(0, n, firstCounts);

    // Where each half's entries of each bucket go: the first half's before
    // the second's, so that file order holds within a bucket.
    Counts firstNext{};
    Counts secondNext{};
    std::array<std::size_t, kBuckets + 1> bucketBegin{};
    for (std::size_t b = 0, at = 0; b < kBuckets; ++b) {
        bucketBegin[b] = at;
        firstNext[b] = at;
        secondNext[b] = at + firstCounts[b];
        at += firstCounts[b] + secondCounts.value[b];
        bucketBegin[b + 1] = at;
    }
    // A list whose lines all start further on than those before them, as a
    // list taken from a file just loaded does, tells file order by where the
    // lines start: its entries can be dealt in place, in any order within a
    // bucket, saving a copy of the list. Another list (changed lines, lines
    // without "=") is dealt into a copy, in order.
    bool rising = starts_[0] != kNoName;
    for (std::size_t i = 1; i < n && rising; ++i)
        rising = starts_[i] != kNoName && starts_[i] > starts_[i - 1];
    if (rising) {
        // Each entry goes straight to the next free place of its bucket,
        // taking the entry there in its stead, until every place holds one
        // of its own bucket.
        for (std::size_t b = 0; b < kBuckets; ++b) {
            for (std::size_t &i = firstNext[b]; i < bucketBegin[b + 1];) {
                const std::size_t c = buckets[i];
                if (c == b) {
                    ++i;
                    continue;
                }
                const std::size_t j = firstNext[c]++;
                std::swap(starts_[i], starts_[j]);
                std::swap(buckets[i], buckets[j]);
            }
        }
    } else {
        UninitVector<std::uint32_t> dealt(n);
        auto place = [&](std::size_t from, std::size_t to, Counts &next) {
            for (std::size_t i = from; i < to; ++i)
                dealt[next[buckets[i]]++] = starts_[i];
        };
        if (twoThreads)
            parallel::both([&] { place(half, n, secondNext); }, [&] { place(0, half, firstNext); });
        else
            place(0, n, firstNext);
        starts_.swap(dealt);
    }
    decltype(buckets)().swap(buckets);

    // A bucket that holds a good part of the list is sorted on both threads
    // in halves; the others are shared out between the threads, a bucket at
    // a time.
    const std::size_t big = twoThreads ? std::max<std::size_t>(n / 8, 2) : n + 1;
    capitals_.resize(n);
    std::uint8_t *const capitals = capitals_.data();
    UninitVector<std::uint64_t> entries;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        if (bucketBegin[b + 1] - bucketBegin[b] >= big)
            sortRange(bucketBegin[b], bucketBegin[b + 1], true, rising, entries, capitals);
    }
    std::atomic<std::size_t> nextBucket{0};
    auto sortSmall = [&](UninitVector<std::uint64_t> &scratch) {
        for (std::size_t b; (b = nextBucket.fetch_add(1, std::memory_order_relaxed)) < kBuckets;) {
            if (bucketBegin[b + 1] - bucketBegin[b] < big)
                sortRange(bucketBegin[b], bucketBegin[b + 1], false, rising, scratch, capitals);
        }
    };
    if (twoThreads) {
        parallel::OnOwnCacheLine<UninitVector<std::uint64_t>> other;
        parallel::both([&] { sortSmall(other.value); }, [&] { sortSmall(entries); });
    } else {
        sortSmall(entries);
    }
    decltype(entries)().swap(entries);
    groupByCase();
}

NameList NameList::words(const LineList &lines, Order order)
{
    dict::EntryLines entries = dict::entryLines(lines, dict::Lists::Words);
    NameList out = of(lines, std::move(entries.words), 0, entries.wordsWithoutName);
    if (order == Order::Sorted)
        out.sortInPlace();
    return out;
}

NameList::Both NameList::wordsAndExpressions(const LineList &lines, Order wordOrder)
{
    dict::EntryLines entries = dict::entryLines(lines, dict::Lists::Both);
    Both out{of(lines, std::move(entries.words), 0, entries.wordsWithoutName),
             of(lines, std::move(entries.expressions), dict::kVir.size(), false)};
    if (wordOrder == Order::Sorted)
        out.words.sortInPlace();
    return out;
}

NameList NameList::sortedHead(qsizetype rows) const
{
    if (encoding_ == TextEncoding::Utf8)
        return sortedHeadUtf8(rows);
    const qsizetype n = count();
    const int chars = 64 / kRankBits;
    NameList head;
    head.file_ = file_;
    head.extra_ = extra_;
    head.suffix_ = suffix_;
    head.encoding_ = encoding_;
    if (n <= rows) {
        head.starts_ = starts_;
        head.sortInPlace();
        return head;
    }
    // Every name whose leading characters pack to no more than the rows-th
    // smallest number: all that sort before any of them are in. One pass
    // keeps the rows smallest numbers seen in a heap, and beside them every
    // entry that was among them when it came: whatever came later and was
    // not can never be in. No array as long as the list is made: its peak
    // memory would be the list's twice over.
    struct Candidate {
        std::uint64_t key;
        std::uint32_t entry;
    };
    struct Half {
        std::vector<std::uint64_t> heap; // a max-heap of the smallest keys
        std::vector<Candidate> candidates;
    };
    const auto wanted = std::size_t(rows);
    auto scan = [&](std::size_t from, std::size_t to, Half &half) {
        half.heap.reserve(wanted);
        for (std::size_t i = from; i < to; ++i) {
            const std::uint64_t key = leadingRanks(at(qsizetype(i)), chars);
            if (half.heap.size() < wanted) {
                half.heap.push_back(key);
                std::push_heap(half.heap.begin(), half.heap.end());
            } else if (key < half.heap.front()) {
                std::pop_heap(half.heap.begin(), half.heap.end());
                half.heap.back() = key;
                std::push_heap(half.heap.begin(), half.heap.end());
            } else if (key > half.heap.front()) {
                continue;
            }
            half.candidates.push_back(Candidate{key, std::uint32_t(i)});
            // A list in falling order makes every entry a candidate for a
            // while: drop those that the heap has since left behind.
            if (half.candidates.size() >= 8 * wanted + 4096) {
                const std::uint64_t bound = half.heap.front();
                std::erase_if(half.candidates, [&](const Candidate &c) { return c.key > bound; });
            }
        }
    };
    const auto all = std::size_t(n);
    Half first;
    parallel::OnOwnCacheLine<Half> second;
    if (parallel::worthAThread(all))
        parallel::both([&] { scan(all / 2, all, second.value); }, [&] { scan(0, all / 2, first); });
    else
        scan(0, all, first);
    // The rows-th smallest of both halves' smallest.
    std::vector<std::uint64_t> smallest = first.heap;
    smallest.insert(smallest.end(), second.value.heap.begin(), second.value.heap.end());
    std::nth_element(smallest.begin(), smallest.begin() + std::ptrdiff_t(wanted - 1),
                     smallest.end());
    const std::uint64_t bound = smallest[wanted - 1];
    // In file order (the first half's candidates come before the second's),
    // so that namesakes keep their order in the sort.
    for (const std::vector<Candidate> *list : {&first.candidates, &second.value.candidates}) {
        for (const Candidate &c : *list) {
            if (c.key <= bound)
                head.starts_.push_back(starts_[c.entry]);
        }
    }
    head.sortInPlace();
    return head;
}

NameList NameList::expressions(const LineList &lines)
{
    return of(lines, dict::entryLines(lines, dict::Lists::Expressions).expressions,
              dict::kVir.size(), false);
}

NameList NameList::of(const LineList &lines, NameIndex::Lines &&which, qsizetype suffix,
                      bool mayLackName)
{
    NameList out;
    out.file_ = lines.fileBytes();
    out.extra_ = lines.changedBytes();
    out.suffix_ = suffix;
    out.encoding_ = lines.encoding();
    out.starts_ = std::move(which);
    const std::size_t n = out.starts_.size();
    if (!mayLackName) {
        // Where a line starts is in the line list; its bytes, all over the
        // file and long out of the cache, need not be read.
        for (std::size_t k = 0; k < n; ++k)
            out.starts_[k] = lines.startOf(qsizetype(out.starts_[k]));
        return out;
    }
    auto take = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            const auto line = qsizetype(out.starts_[k]);
            out.starts_[k] = lines.hasName(line) ? lines.startOf(line) : kNoName;
        }
    };
    // The lines lie all over the file: reading them is worth two cores.
    if (parallel::worthAThread(n))
        parallel::both([&] { take(n / 2, n); }, [&] { take(0, n / 2); });
    else
        take(0, n);
    return out;
}

void NameList::groupByCase() const
{
    // A counting sort by the capitals' bits keeps display order in each
    // group. On two threads each takes a half: its own counts, and its own
    // places in every group, the first half's before the second's.
    const auto n = std::size_t(count());
    const bool twoThreads = parallel::worthAThread(n);
    if (capitals_.size() != n) {
        capitals_.resize(n);
        auto readRange = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (i + kAhead < to)
                    prefetchEntry(i + kAhead);
                capitals_[i] =
                    std::uint8_t(encoding_ == TextEncoding::Utf8
                                     ? utf8::keyCapitals(at(qsizetype(i)), utf8::kPackedChars)
                                     : capitalsOf(at(qsizetype(i)), kCaseChars));
            }
        };
        if (twoThreads)
            parallel::both([&] { readRange(n / 2, n); }, [&] { readRange(0, n / 2); });
        else
            readRange(0, n);
    }
    const std::uint8_t *const capitals = capitals_.data();
    using Counts = std::array<std::uint32_t, 256>;
    const std::size_t half = twoThreads ? n / 2 : n;
    Counts firstCounts{};
    parallel::OnOwnCacheLine<Counts> secondCounts{};
    auto count = [&](std::size_t from, std::size_t to, Counts &counts) {
        for (std::size_t i = from; i < to; ++i)
            ++counts[capitals[i]];
    };
    if (twoThreads)
        parallel::both([&] { count(half, n, secondCounts.value); },
                       [&] { count(0, half, firstCounts); });
    else
        count(0, n, firstCounts);
    // Group 0 is left out (see capitals_).
    std::array<std::uint32_t, 257> begin{};
    Counts firstNext{};
    Counts secondNext{};
    for (std::size_t g = 1; g < 256; ++g) {
        firstNext[g] = begin[g];
        secondNext[g] = begin[g] + firstCounts[g];
        begin[g + 1] = secondNext[g] + secondCounts.value[g];
    }
    byCase_.resize(begin[256]);
    auto place = [&](std::size_t from, std::size_t to, Counts &next) {
        for (std::size_t i = from; i < to; ++i) {
            if (capitals[i])
                byCase_[next[capitals[i]]++] = std::uint32_t(i);
        }
    };
    if (twoThreads)
        parallel::both([&] { place(half, n, secondNext); }, [&] { place(0, half, firstNext); });
    else
        place(0, n, firstNext);
    caseGroups_.clear();
    for (std::uint32_t g = 1; g < 256; ++g) {
        if (begin[g] != begin[g + 1])
            caseGroups_.push_back(CaseGroup{g, begin[g], begin[g + 1]});
    }
    grouped_ = true;
}

namespace
{

// What the prefix search asks of the names of each encoding: the order of
// the sort, a prefix without regard to case and letter for letter, and the
// capitals among a prefix's first characters.
template <class Codec> struct PrefixRules;

template <> struct PrefixRules<codec::Cp1251> {
    static int compare(QByteArrayView name, QByteArrayView prefix) noexcept
    {
        return compareFolded(name, prefix);
    }
    static bool startsWithFolded(QByteArrayView name, QByteArrayView prefix) noexcept
    {
        return ::startsWithFolded(name, prefix);
    }
    static bool startsWith(QByteArrayView name, QByteArrayView prefix) noexcept
    {
        return name.startsWith(prefix);
    }
    // Of the first \a chars characters, at most kCaseChars.
    static std::uint32_t capitals(QByteArrayView prefix, qsizetype &chars) noexcept
    {
        chars = std::min(prefix.size(), kCaseChars);
        return capitalsOf(prefix, chars);
    }
};

// UTF-8 names compare by their keys, which ignore the stress marks.
template <> struct PrefixRules<codec::Utf8> {
    static int compare(QByteArrayView name, QByteArrayView prefix) noexcept
    {
        return utf8::compareKeys(name, prefix);
    }
    static bool startsWithFolded(QByteArrayView name, QByteArrayView prefix) noexcept
    {
        return utf8::keyStartsWith(name, prefix);
    }
    static bool startsWith(QByteArrayView name, QByteArrayView prefix) noexcept
    {
        return utf8::keyStartsWith(name, prefix, false);
    }
    static std::uint32_t capitals(QByteArrayView prefix, qsizetype &chars) noexcept
    {
        // As many characters as the packed key holds: the sort reads the
        // entries' capitals with their keys.
        int length = 0;
        const std::uint32_t bits = utf8::keyCapitals(prefix, utf8::kPackedChars, &length);
        chars = length;
        return bits;
    }
};

} // namespace

qsizetype NameList::findPrefix(QByteArrayView prefix) const
{
    if (prefix.isEmpty())
        return -1;
    return codec::dispatch(encoding_, [&](auto c) { return findPrefixWith<decltype(c)>(prefix); });
}

template <class Codec> qsizetype NameList::findPrefixWith(QByteArrayView prefix) const
{
    using Rules = PrefixRules<Codec>;
    // Every entry that begins with the prefix in any case sits in one run
    // [first, end): the entries from the first one not below the prefix on.
    qsizetype lo = 0;
    qsizetype hi = count();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (Rules::compare(at(mid), prefix) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const qsizetype first = lo;
    hi = count();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (Rules::startsWithFolded(at(mid), prefix))
            lo = mid + 1;
        else
            hi = mid;
    }
    const qsizetype end = lo;
    if (first == end)
        return -1;
    if (Rules::startsWith(at(first), prefix))
        return first;

    // The run is sorted without regard to case, so the entries that begin
    // with the prefix letter for letter lie anywhere in it. Each case group
    // whose capitals agree with the prefix's holds them in display order:
    // the first at or past the run's start is that group's candidate.
    if (!grouped_)
        groupByCase();
    qsizetype chars = 0;
    const std::uint32_t wanted = Rules::capitals(prefix, chars);
    const std::uint32_t mask = (std::uint32_t(1) << chars) - 1;
    auto best = std::uint32_t(end);
    if (wanted == 0) {
        // The entries without a capital: most often the very next ones.
        for (auto i = std::uint32_t(first); i < best; ++i) {
            if (capitals_[i] == 0 && Rules::startsWith(at(i), prefix)) {
                best = i;
                break;
            }
        }
    }
    for (const CaseGroup &g : caseGroups_) {
        if ((g.capitals & mask) != wanted)
            continue;
        const auto groupEnd = byCase_.begin() + g.end;
        auto it = std::lower_bound(byCase_.begin() + g.begin, groupEnd, std::uint32_t(first));
        // Past kCaseChars the bits say nothing: check letter for letter.
        for (; it != groupEnd && *it < best; ++it) {
            if (Rules::startsWith(at(*it), prefix)) {
                best = *it;
                break;
            }
        }
    }
    return best < std::uint32_t(end) ? qsizetype(best) : first;
}
