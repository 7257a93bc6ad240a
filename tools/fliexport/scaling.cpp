/*
 * Enlarges a picture of colour indices by repeating whole pixels, so that no index is mixed with
 * another. The width grows by the scale alone; the height does too, or follows from the scaled
 * width when 4:3 is asked for. scale_frame takes its output size from those two functions, then
 * maps each output row back to a source row.
 */
#include "tools/fliexport/scaling.h"

#include <algorithm>
#include <cstring>

namespace fliexport {

int scaled_width(int width, const Scaling& scaling) { return width * scaling.scale; }

int scaled_height(int width, int height, const Scaling& scaling)
{
    // The 4:3 height ignores the source height: 320 wide at scale 1 gives (960 + 2) / 4 = 240.
    if (!scaling.four_by_three)
        return height * scaling.scale;
    // The nearest whole row, and never none: a picture one pixel wide is still a row high.
    return std::max(1, (scaled_width(width, scaling) * 3 + 2) / 4);
}

void scale_frame(const vumo::Frame& frame, const Scaling& scaling, vumo::Frame& out)
{
    // Reuses the buffer `out` already had. `frame` must be another object, since this empties
    // `out`.
    std::vector<std::uint8_t> pixels = std::move(out.pixels);
    out.index = frame.index;
    out.number = frame.number;
    out.pass = frame.pass;
    out.ring = frame.ring;
    out.colours = frame.colours;
    out.colour_map = frame.colour_map;
    out.release_clock_units = frame.release_clock_units;
    out.release_seconds = frame.release_seconds;
    out.width = scaled_width(frame.width, scaling);
    out.height = scaled_height(frame.width, frame.height, scaling);
    pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    const auto width = static_cast<std::size_t>(out.width);
    // No source row is -1, so the first row is never taken for a copy of one above it.
    int source_row = -1;
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* row = &pixels[static_cast<std::size_t>(y) * width];
        // The picture's row that this one shows; a row that repeats the one above is a copy.
        int from = static_cast<int>(static_cast<long long>(y) * frame.height / out.height);
        if (from == source_row) {
            std::memcpy(row, row - width, width);
            continue;
        }
        source_row = from;
        const std::uint8_t* in = &frame.pixels[static_cast<std::size_t>(from) * static_cast<std::size_t>(frame.width)];
        for (int x = 0; x < frame.width; ++x)
            std::memset(row + static_cast<std::ptrdiff_t>(x) * scaling.scale, in[x],
                        static_cast<std::size_t>(scaling.scale));
    }
    out.pixels = std::move(pixels);
}

}  // namespace fliexport
