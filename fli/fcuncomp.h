// CHUNK_COLOR into a colour map in PC memory.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// Writes each colour that the body at `body` names into the 768-byte colour map at `cmap` (colour
// i at bytes 3i to 3i + 2). `avail` is how many of the frame's bytes remain from the body on:
// nothing beyond them is read. Colours past index 255 are dropped, so nothing beyond the map is
// written, exactly as fii_reg_fcuncomp drops them.
void fii_mem_fcuncomp(Far body, std::uint16_t avail, Far cmap);
