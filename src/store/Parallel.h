#pragma once

// Parallel: work on a big dictionary that splits in two halves runs on two
// cores. Here is the one rule for when a second thread pays for itself, the
// helper that runs the two halves, and the scoped override with which a test
// of a few hundred lines takes the two-thread paths (or a big list the
// one-thread paths) and compares the results.

#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>

namespace parallel
{

namespace detail
{
// Below this many lines or entries a second thread costs more than it saves.
inline std::atomic<std::size_t> threshold{std::size_t(1) << 16};
} // namespace detail

/// Whether work over \a items lines or entries is worth a second thread.
inline bool worthAThread(std::size_t items) noexcept
{
    return items >= detail::threshold.load(std::memory_order_relaxed);
}

/// Whether reading or splitting \a bytes of a file is worth a second thread:
/// the same rule, as 256 bytes cost about what the index pays for one line.
inline bool worthAThreadForBytes(std::size_t bytes) noexcept
{
    return worthAThread(bytes / 256);
}

/// While it lives, work over \a items or more takes two threads (and less
/// takes one): tests force either path with it, benchmarks measure both.
class ScopedThreshold
{
  public:
    explicit ScopedThreshold(std::size_t items) noexcept
        : saved_(detail::threshold.exchange(items, std::memory_order_relaxed))
    {
    }
    ~ScopedThreshold() { detail::threshold.store(saved_, std::memory_order_relaxed); }
    ScopedThreshold(const ScopedThreshold &) = delete;
    ScopedThreshold &operator=(const ScopedThreshold &) = delete;

  private:
    std::size_t saved_;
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

} // namespace parallel
