/*
 * Turns a run of frames into rectangles of changed indices and plays them back. ChangeTracker
 * compares each frame with its own copy of the last one, copies out the differing area and updates
 * that copy in the same pass. ChangedPicture pastes the areas in the same order, so none may be
 * skipped.
 */
#include "tools/fliexport/framechange.h"

#include <cstring>

#include "tools/fliexport/indexrect.h"

namespace fliexport {

FrameChange ChangeTracker::change(const vumo::Frame& frame, std::int64_t delay)
{
    FrameChange change;
    change.width = frame.width;
    change.height = frame.height;
    change.delay = delay;
    const bool first = shown_.empty();
    // New colours can alter pixels whose indices stay the same, so the whole picture is sent
    // again.
    if (first || frame.colours != colours_) {
        change.area = {0, 0, change.width, change.height};
        change.colours = frame.colours;
        colours_ = frame.colours;
    } else {
        change.area = changed_indices(shown_.data(), frame.pixels.data(), change.width, change.height);
    }
    // Sized only once, so every later frame must have the first one's dimensions; the first area
    // covers it all.
    if (first)
        shown_.resize(frame.pixels.size());
    const Rect& a = change.area;
    change.pixels.resize(static_cast<std::size_t>(a.width * a.height));
    std::uint8_t* out = change.pixels.data();
    for (int y = a.top; y < a.top + a.height; ++y) {
        auto from = static_cast<std::size_t>(y * change.width + a.left);
        std::memcpy(out, &frame.pixels[from], static_cast<std::size_t>(a.width));
        std::memcpy(&shown_[from], &frame.pixels[from], static_cast<std::size_t>(a.width));
        out += a.width;
    }
    return change;
}

void ChangedPicture::apply(const FrameChange& change)
{
    if (pixels_.empty())
        pixels_.resize(static_cast<std::size_t>(change.width * change.height));
    // Without new colours, the earlier ones stay in force.
    if (change.colours)
        colours_ = *change.colours;
    const Rect& a = change.area;
    const std::uint8_t* in = change.pixels.data();
    for (int y = a.top; y < a.top + a.height; ++y) {
        std::memcpy(&pixels_[static_cast<std::size_t>(y * change.width + a.left)], in,
                    static_cast<std::size_t>(a.width));
        in += a.width;
    }
}

}  // namespace fliexport
