// The walk over a CHUNK_COLOR body's packets in PC memory, which both colour decoders share, so
// that the DAC and the colour map always receive the same colours from the same body.
#pragma once

#include <cstdint>

#include "fli/bodyread.h"
#include "format/colorpackets.h"
#include "pc/pctypes.h"

// Calls apply(first index, the colours' bytes) as format::walk_colour_packets does, over the
// `avail` bytes at `body`.
template <class Apply>
void walk_colour_packets(Far body, std::uint16_t avail, Apply&& apply)
{
    HostBody bytes(body, avail);
    format::walk_colour_packets(bytes.reader(), apply);
}
