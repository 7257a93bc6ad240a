/*
 * Copies each packet's bytes straight into the table; the walk's cut at index 255 bounds every
 * copy.
 */
#include "format/color256.h"

#include <cstring>

namespace format {

void decode_color_256(Reader in, Colours& colours)
{
    walk_colour_packets(in, [&colours](int first, std::span<const std::uint8_t> named) {
        std::memcpy(colours.data() + 3 * first, named.data(), named.size());
    });
}

}  // namespace format
