/*
 * Copies one decoded frame into the display's picture, packing each colour's three bytes into one
 * 32-bit value with the first byte highest: 1, 2, 3 becomes 0x010203.
 */
#include "viewer/framepicture.h"

#include <cstdint>

namespace viewer {

void fill_picture(display::Picture& picture, const decoder::Frame& frame, decoder::PixelAspect aspect)
{
    picture.width = frame.width;
    picture.height = frame.height;
    picture.indices.assign(frame.pixels.begin(), frame.pixels.end());
    for (std::size_t i = 0; i < picture.colours.size(); ++i)
        picture.colours[i] = (std::uint32_t{frame.colours[3 * i]} << 16) | (std::uint32_t{frame.colours[3 * i + 1]} << 8) |
                             frame.colours[3 * i + 2];
    picture.shape = {aspect.across, aspect.down};
}

}  // namespace viewer
