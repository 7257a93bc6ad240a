// The screen record the library draws into, and the one that describes the mode 13h display.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

struct Screen {
    std::int16_t x, y;    // origin
    std::int16_t w, h;    // width in pixels, height in rows
    std::int16_t bpr;     // bytes per row
    Far p;                // the first pixel
    Far cmap;             // 256 colours of red, green, blue, 6 bits each
    std::int32_t psize;   // bytes in the picture
    std::int32_t reserved;
};

// The colour map lives with the program's other resident data in PC memory.
inline constexpr Far zo_colors = machine::kProgramData;
inline constexpr int ZO_COLORS_SIZE = 768;

extern const Screen zo_screen;

// Puts the colour map's starting contents into PC memory; the program's start-up does this once,
// as loading a DOS program fills its data segment.
void zo_init_colors();
