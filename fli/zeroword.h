// A block of 16-bit words set to 0 (CHUNK_BLACK clears the picture with 32,000).
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// Sets `count` words (2 x count bytes) from `dest` upwards to 0; a count of 0 changes nothing.
// The pointer advances only its offset, so a block longer than the rest of its segment wraps to
// the segment's start.
void i86_wzero(Far dest, std::uint16_t count);
