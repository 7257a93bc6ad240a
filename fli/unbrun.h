// CHUNK_BRUN: every line of the picture as runs of one byte and stretches of literal bytes.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// Decodes `lines` line records of the body at `body` onto lines 0 to lines - 1 of the picture at
// `pixels` (320 bytes a line). `avail` is how many of the frame's bytes remain from the body on:
// nothing beyond them is read, and decoding stops where they run out. Writes that would fall
// outside the picture's 64000 bytes are dropped.
void fii_unbrun(Far body, std::uint16_t avail, Far pixels, std::uint16_t lines);
