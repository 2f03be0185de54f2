#pragma once

#include <exception>
#include <thread>

/// Work on a big dictionary that splits in two halves runs on two cores.
namespace parallel
{

/// Below this many lines or entries a second thread costs more than it saves.
inline constexpr std::size_t kWorthAThread = std::size_t(1) << 16;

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
