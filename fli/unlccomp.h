// CHUNK_LC: changes chosen pixels in a band of lines and leaves the rest as they were.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// Decodes the body at `body` onto the band of lines of the picture at `pixels` (320 bytes a line)
// that the body's first line and line count name. `avail` is how many of the frame's bytes remain
// from the body on: nothing beyond them is read, and decoding stops where they run out. Writes
// that would fall outside the picture's 64000 bytes are dropped; a line count of 0 decodes nothing.
void fii_unlccomp(Far body, std::uint16_t avail, Far pixels);
