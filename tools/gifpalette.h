// The colours of a GIF: every colour the frames show, in one table for the whole file when there
// are at most 256 of them, so that no frame needs a table of its own and the table, and with it
// every code, is no wider than the colours need. A file of more colours keeps the first frame's
// colours as the global table, and each frame whose colours differ from them carries its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "animation/animation.h"

namespace fliexport {

// A frame's pixels as the GIF stores them, with the colour that each index shows.
struct GifPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;     // indices into the table, rows from the top
    std::array<std::uint32_t, 256> rgb{};  // 0xRRGGBB of each index
    int bits = 8;                          // the table holds 1 << bits colours
    bool local = false;                    // the frame carries its own table
    int spare = -1;                        // an index of the table that no picture uses, or -1
};

class GifPalette {
public:
    // Counts the colours that `frame` shows.
    void survey(const vumo::Frame& frame);
    // Once every frame is surveyed: the global table, from the first frame surveyed (or from
    // `first` when there was none or too many colours).
    void settle(const vumo::Frame& first);

    int bits() const { return bits_; }
    // 3 x (1 << bits()) bytes of r, g, b.
    const std::vector<std::uint8_t>& table() const { return table_; }

    // `frame` in the global table's indices, or with its own table where a colour is missing
    // from it (a file that changed since it was surveyed) or where the file has too many.
    GifPicture picture(const vumo::Frame& frame) const;

private:
    static std::uint32_t rgb_at(const vumo::Frame& frame, std::size_t index);

    bool too_many_ = false;
    std::unordered_map<std::uint32_t, std::uint8_t> index_of_;  // colour -> its index
    std::vector<std::uint32_t> colours_;                         // in the order first seen
    std::vector<std::uint8_t> table_;
    std::array<std::uint8_t, 3 * vumo::kColours> first_colours_{};
    int bits_ = 8;
    int spare_ = -1;
};

}  // namespace fliexport
