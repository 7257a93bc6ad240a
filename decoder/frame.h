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
    std::vector<std::uint8_t> pixels;            // width x height colour indices, rows from the top
    std::array<std::uint8_t, 768> colours{};     // as the screen shows them: 8-bit r, g, b
    std::array<std::uint8_t, 768> colour_map{};  // FLI: the player's colour map, r, g, b as the file gave them
                                                 // (normally 0-63); FLC has none and leaves it 0
    // When playback releases it, in each unit: exact in the file's own (FLI: clock units of
    // 256 / 1,193,182 s; FLC: milliseconds), the nearest whole count in the other.
    std::int64_t release_clock_units = 0;
    std::int64_t release_milliseconds = 0;
    double release_seconds = 0;  // the same in seconds
};

}  // namespace decoder
