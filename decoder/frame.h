// One frame as a reader of the file hands it out: its place in playback order, its picture, its
// colours and when it is released.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace decoder {

struct Frame {
    std::int64_t index = 0;  // place in playback order: 0 for the first frame, counting on across passes
    int number = 0;          // the frame of the file: 1 to frame_count, or frame_count + 1 for the ring frame
    int pass = 0;            // 0 for frames 1 to frame_count; each later pass is the ring frame, then 2 on
    bool ring = false;       // the ring frame, which turns the last picture back into the first
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;                // width x height colour indices, rows from the top
    std::array<std::uint8_t, 768> colours{};         // as the screen shows them: 8-bit r, g, b
    std::array<std::uint8_t, 768> colour_map{};      // as the file gave them: r, g, b (FLI: normally 0-63)
    std::int64_t release_clock_units = 0;            // when playback releases it, in clock units (256 / 1,193,182 s)
    double release_seconds = 0;                      // the same in seconds
};

}  // namespace decoder
