// The walk over a colour chunk's packets, which every colour decoder shares, so that the DAC, the
// colour map and the host's colours always receive the same colours from the same body. Both
// colour chunks (COLOR_64 and COLOR_256) have this layout; only what a component means differs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "format/reader.h"

namespace format {

inline constexpr int kColourCount = 256;
inline constexpr std::size_t kColourBytes = 3 * kColourCount;

// Calls apply(first index, the colours' bytes: red, green and blue for each) once for each
// packet's colours that lie both within the 256 colours and within the body. Skips count from the
// index after the previous packet's last colour. Colours past index 255 are dropped (there is no
// register for them, and no room in a map); a colour whose three bytes are not all within the body
// is not applied, and the walk stops there.
template <class Apply>
void walk_colour_packets(Reader in, Apply&& apply)
{
    std::uint16_t packets = 0;
    if (!in.word(packets))
        return;
    int index = 0;
    // Once the index has passed 255 no later packet can name a colour, whatever it holds.
    for (unsigned p = 0; p < packets && index < kColourCount; ++p) {
        std::uint8_t skip = 0, count_byte = 0;
        if (!in.byte(skip) || !in.byte(count_byte))
            return;
        index += skip;
        int count = count_byte == 0 ? kColourCount : count_byte;
        std::span<const std::uint8_t> colours;
        bool whole = in.block(static_cast<std::size_t>(3 * count), colours);
        if (!whole)
            colours = in.rest();
        int named = std::min(static_cast<int>(colours.size() / 3), kColourCount - index);
        if (named > 0)
            apply(index, colours.first(static_cast<std::size_t>(3 * named)));
        if (!whole)
            return;
        index += count;
    }
}

}  // namespace format
