// The walk over a CHUNK_COLOR body's packets that both colour decoders share, so that the DAC
// and the colour map always receive the same colours from the same body.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fli/bodyread.h"
#include "pc/pctypes.h"

inline constexpr int kColorCount = 256;

// Calls apply(first index, the colours' bytes, red, green and blue for each) once for each
// packet's colours that lie both within the 256 colour registers and within the body. Skips count
// from the index after the previous packet's last colour. Colours past index 255 are dropped (the
// DAC has no register for them, and the map no room); a colour whose three bytes are not all
// within the body is not applied, and the walk stops there.
template <class Apply>
void walk_color_packets(Far body, std::uint16_t avail, Apply&& apply)
{
    HostBody bytes(body, avail);
    BodyReader in = bytes.reader();
    std::uint16_t packets = 0;
    if (!in.word(packets))
        return;
    int index = 0;
    // Once the index has passed 255 no later packet can name a colour, whatever it holds.
    for (unsigned p = 0; p < packets && index < kColorCount; ++p) {
        std::uint8_t skip = 0, count_byte = 0;
        if (!in.byte(skip) || !in.byte(count_byte))
            return;
        index += skip;
        int count = count_byte == 0 ? kColorCount : count_byte;
        std::span<const std::uint8_t> colours;
        bool whole = in.block(static_cast<std::size_t>(3 * count), colours);
        if (!whole)
            colours = in.rest();
        int named = std::min(static_cast<int>(colours.size() / 3), kColorCount - index);
        if (named > 0)
            apply(index, colours.first(static_cast<std::size_t>(3 * named)));
        if (!whole)
            return;
        index += count;
    }
}
