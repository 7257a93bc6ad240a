// A block of 16-bit words copied from one far pointer to another (CHUNK_COPY uses 32,000).
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// Copies `count` words (2 x count bytes) from `source` to `dest`, lowest address first; a count
// of 0 copies nothing. Each pointer advances only its offset, so a block longer than the rest of
// its segment wraps to the segment's start, as a string move does.
void i86_wcopy(Far source, Far dest, std::uint16_t count);
