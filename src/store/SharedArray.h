#pragma once

// SharedArray: one of the store's big arrays (line starts, index slots),
// shared between copies of its holder until one of them changes it. A copy
// of the loaded lines for the search or the check then costs nothing, where
// copying the arrays of a ten-million-word dictionary took half a second and
// a few hundred megabytes. Reading goes through const access; a change asks
// for own(), which copies the array first while another holder shares it.
//
// Holders on different threads may each read and change their own copy: the
// count of holders is atomic, and a change that finds itself the only holder
// left sees every read that the others made before they let go.

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

template <class Vector> class SharedArray
{
  public:
    using value_type = typename Vector::value_type;

    SharedArray() = default;
    /// Holds \a v, taken over without a copy.
    explicit SharedArray(Vector &&v) : v_(std::make_shared<Vector>(std::move(v))) {}

    std::size_t size() const noexcept { return v_ ? v_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    // A reference where the array holds its values as they are, a value
    // where it packs them (LineStarts).
    decltype(auto) operator[](std::size_t i) const noexcept { return (*v_)[i]; }
    /// The array itself; only while this holder holds one.
    const Vector &operator*() const noexcept { return *v_; }
    const value_type *begin() const noexcept { return v_ ? v_->data() : nullptr; }
    const value_type *end() const noexcept { return v_ ? v_->data() + v_->size() : nullptr; }

    /// The array to change: this holder's own, copied first when shared.
    Vector &own()
    {
        if (!v_) {
            v_ = std::make_shared<Vector>();
        } else if (v_.use_count() > 1) {
            v_ = std::make_shared<Vector>(*v_);
        } else {
            // The last other holder let go on another thread: its reads
            // come before the writes that follow.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *v_;
    }

    /// Lets go of the array: this holder is empty.
    void clear() noexcept { v_.reset(); }

  private:
    std::shared_ptr<Vector> v_;
};
