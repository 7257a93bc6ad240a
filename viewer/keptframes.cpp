#include "viewer/keptframes.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace viewer {

namespace {

// What one kept place costs besides its picture: the frame's colours, the registers and the map.
constexpr std::size_t kStateBytes = sizeof(decoder::KeptState) + 64;

}  // namespace

std::size_t kept_budget(std::size_t picture_bytes)
{
    return std::max(kKeptBytesAtLeast, 2 * (picture_bytes + kStateBytes));
}

KeptFrames::KeptFrames(decoder::Decoder decoder, std::int64_t places) : decoder_(std::move(decoder))
{
    auto picture = static_cast<std::size_t>(decoder_.width()) * static_cast<std::size_t>(decoder_.height());
    budget_ = kept_budget(picture);
    auto fits = static_cast<std::int64_t>(budget_ / (picture + kStateBytes));
    spacing_ = std::max<std::int64_t>(1, (std::max<std::int64_t>(places, 1) + fits - 1) / fits);
}

const decoder::Frame* KeptFrames::at(std::int64_t index)
{
    if (index == current_ && frame_ != nullptr)
        return frame_;
    if (!go_back_for(index))
        return nullptr;
    while (current_ < index) {
        frame_ = decoder_.next();
        if (frame_ == nullptr)
            return nullptr;
        last_good_ = frame_;
        current_ = frame_->index;
        keep_if_due();
    }
    return frame_;
}

// Goes back to the nearest kept place at or before `index` where that is behind the decoder or
// nearer than where it stands; false where going back fails.
bool KeptFrames::go_back_for(std::int64_t index)
{
    auto after = kept_.upper_bound(index);
    if (after == kept_.begin()) {
        // Nothing kept before it: only frame 1 itself, not yet decoded, is there.
        return current_ < index || current_ < 0;
    }
    const auto& [place, state] = *std::prev(after);
    bool behind = index < current_ || frame_ == nullptr;
    if (!behind && place <= current_)
        return true;
    frame_ = decoder_.resume(state);
    current_ = frame_ != nullptr ? place : -1;
    if (frame_ != nullptr)
        last_good_ = frame_;
    return frame_ != nullptr;
}

void KeptFrames::keep_if_due()
{
    if (current_ % spacing_ != 0 || kept_.contains(current_))
        return;
    std::optional<decoder::KeptState> state = decoder_.keep();
    if (!state || kept_bytes_ + state->bytes() > budget_)
        return;
    kept_bytes_ += state->bytes();
    kept_.emplace(current_, std::move(*state));
}

}  // namespace viewer
