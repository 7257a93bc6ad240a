/*
 * One packet walk feeds both tables, so they change at the same indices.
 */
#include "format/color64.h"

#include <cstring>

namespace format {

void decode_color_64(Reader in, Colours& dac, Colours& map)
{
    walk_colour_packets(in, [&dac, &map](int first, std::span<const std::uint8_t> colours) {
        auto at = static_cast<std::size_t>(3 * first);
        std::memcpy(map.data() + at, colours.data(), colours.size());
        // A component of 255 becomes 63 here, while the map keeps 255.
        for (std::size_t c = 0; c < colours.size(); ++c)
            dac[at + c] = dac_component(colours[c]);
    });
}

}  // namespace format
