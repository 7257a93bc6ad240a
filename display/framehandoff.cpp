#include "display/framehandoff.h"

#include <utility>

namespace display {

FrameHandoff::FrameHandoff()
    : filling_(std::make_unique<Slot>()), newest_(std::make_unique<Slot>()), showing_(std::make_unique<Slot>())
{
}

bool FrameHandoff::publish(const Snapshot& snapshot)
{
    // The copy is made outside the lock: the display never touches the slot being filled.
    filling_->snapshot = snapshot;
    filling_->published = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    std::swap(filling_, newest_);
    bool was_fresh = fresh_;
    fresh_ = true;
    return !was_fresh;
}

const Snapshot* FrameHandoff::take()
{
    std::lock_guard lock(mutex_);
    if (!fresh_)
        return nullptr;
    std::swap(showing_, newest_);
    fresh_ = false;
    return &showing_->snapshot;
}

}  // namespace display
