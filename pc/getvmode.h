// The BIOS video mode query.
#pragma once

#include <cstdint>

// The current BIOS video mode: 13h for 320 x 200 in 256 colours.
std::int16_t dos_get_vmode();
