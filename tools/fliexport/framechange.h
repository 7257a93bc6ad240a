// A frame told as its change from the frame before: the rectangle where its indices may differ,
// their values there, and its colours where they changed. An animation kept this way costs as
// much memory as it changes, so it can be held whole while a GIF's colours are counted, and
// written afterwards without decoding the file again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "animation/animation.h"
#include "tools/fliexport/changedrect.h"

namespace fliexport {

struct FrameChange {
    Rect area;                         // the whole picture for the first frame and new colours
    std::vector<std::uint8_t> pixels;  // the area's indices, rows from the top
    std::optional<std::array<std::uint8_t, 3 * vumo::kColours>> colours;  // when they changed
    std::int64_t delay = 0;                                               // in the format's units
    std::int64_t frame = 0;                                               // the frame's index in playback order
    int width = 0, height = 0;                                            // of the whole picture
};

// Turns frames, given in order, into their changes.
class ChangeTracker {
public:
    FrameChange change(const vumo::Frame& frame, std::int64_t delay);

private:
    std::vector<std::uint8_t> shown_;
    std::array<std::uint8_t, 3 * vumo::kColours> colours_{};
};

// A picture kept up to date by changes; what the screen shows after each.
class ChangedPicture {
public:
    void apply(const FrameChange& change);
    bool empty() const { return pixels_.empty(); }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    const std::array<std::uint8_t, 3 * vumo::kColours>& colours() const { return colours_; }

private:
    std::vector<std::uint8_t> pixels_;
    std::array<std::uint8_t, 3 * vumo::kColours> colours_{};
};

}  // namespace fliexport
