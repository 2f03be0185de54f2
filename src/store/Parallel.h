#pragma once

// Parallel: work on a big dictionary that splits in two halves runs on two
// cores. Here is the one rule for when a second thread pays for itself, the
// helper that runs the two halves, and the scoped override with which a test
// of a few hundred lines takes the two-thread paths (or a big list the
// one-thread paths) and compares the results.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <iterator>
#include <thread>
#include <vector>

namespace parallel
{

namespace detail
{
// Below this many lines or entries a second thread costs more than it saves.
inline std::atomic<std::size_t> threshold{std::size_t(1) << 16};
// The most threads any work has run on since the innermost ScopedThreshold
// began (0: no work has asked the rule), for it to report back.
inline std::atomic<unsigned> mostThreads{0};
} // namespace detail

/// Notes that a piece of work ran on \a threads threads, for the
/// ScopedThreshold that a test may be holding.
inline void noteThreads(unsigned threads) noexcept
{
    unsigned seen = detail::mostThreads.load(std::memory_order_relaxed);
    while (threads > seen &&
           !detail::mostThreads.compare_exchange_weak(seen, threads, std::memory_order_relaxed)) {
    }
}

/// Whether work over \a items lines or entries is worth a second thread.
inline bool worthAThread(std::size_t items) noexcept
{
    const bool worth = items >= detail::threshold.load(std::memory_order_relaxed);
    // The work that takes a second thread notes it where the thread starts.
    if (!worth)
        noteThreads(1);
    return worth;
}

/// Whether reading or splitting \a bytes of a file is worth a second thread:
/// the same rule, as 256 bytes cost about what the index pays for one line.
inline bool worthAThreadForBytes(std::size_t bytes) noexcept
{
    return worthAThread(bytes / 256);
}

/// While it lives, work over \a items or more takes two threads (and less
/// takes one): tests force either path with it, benchmarks measure both.
/// threadsUsed() tells which path the work took, so that a test forcing one
/// can see that it was taken.
class ScopedThreshold
{
  public:
    explicit ScopedThreshold(std::size_t items) noexcept
        : saved_(detail::threshold.exchange(items, std::memory_order_relaxed)),
          outerThreads_(detail::mostThreads.exchange(0, std::memory_order_relaxed))
    {
    }
    ~ScopedThreshold()
    {
        detail::threshold.store(saved_, std::memory_order_relaxed);
        // What ran here ran inside the outer one too.
        const unsigned inner =
            detail::mostThreads.exchange(outerThreads_, std::memory_order_relaxed);
        noteThreads(inner);
    }
    ScopedThreshold(const ScopedThreshold &) = delete;
    ScopedThreshold &operator=(const ScopedThreshold &) = delete;

    /// The most threads any piece of work has run on since this began: 1 when
    /// all of it took the one-thread paths, 2 or more when some took threads,
    /// 0 when no work asked whether a thread pays.
    unsigned threadsUsed() const noexcept
    {
        return detail::mostThreads.load(std::memory_order_relaxed);
    }

  private:
    std::size_t saved_;
    unsigned outerThreads_;
};

/// What one thread fills while another fills its twin: alone on its cache
/// line, so that the two do not fight over the line they both write.
template <class T> struct alignas(64) OnOwnCacheLine {
    T value;
};

/// Runs \a second on another thread and \a here on this one, and passes on a
/// failure of either once both have stopped.
template <class Second, class Here> void both(Second &&second, Here &&here)
{
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            second();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    noteThreads(2);
    try {
        here();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

/// Sorts [first, last) by \a less, a strict total order, on two threads with
/// no memory beside the range but a small sample: the range is split in
/// place around the middle entry of the sample, so that every entry before
/// the split sorts before every entry after it, and each side is sorted on a
/// thread of its own. Two halves sorted and then merged took a buffer of
/// half the range, at the moment a big list's memory peaks.
template <class It, class Less> void sortOnBoth(It first, It last, Less less)
{
    using Value = typename std::iterator_traits<It>::value_type;
    const auto n = std::size_t(last - first);
    if (n < 2)
        return;
    // A thousand entries put the split within a few hundredths of the
    // middle, so neither thread waits long for the other.
    constexpr std::size_t kSample = 1023;
    const std::size_t step = std::max<std::size_t>(n / kSample, 1);
    std::vector<Value> sample;
    sample.reserve(n / step + 1);
    for (std::size_t i = step / 2; i < n; i += step)
        sample.push_back(first[std::ptrdiff_t(i)]);
    const auto middle = sample.begin() + std::ptrdiff_t(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end(), less);
    const Value pivot = *middle;
    const It split = std::partition(first, last, [&](const Value &v) { return less(v, pivot); });
    both([&] { std::sort(split, last, less); }, [&] { std::sort(first, split, less); });
}

} // namespace parallel
