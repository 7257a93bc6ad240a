// The screen record the library draws into, and the one that describes the mode 13h display.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// The decoders read only `p`, `cmap` and `h`: they take the row length and the picture's size as
// constants. The other fields describe the display for the record's other users and are kept so
// that the record keeps its layout.
struct Screen {
    std::int16_t x, y;   // origin
    std::int16_t w, h;   // width in pixels, height in rows
    std::int16_t bpr;    // bytes per row
    Far p;               // the first pixel
    Far cmap;            // 256 colours of red, green, blue, 6 bits each
    std::int32_t psize;  // bytes in the picture
    std::int32_t reserved;
};

// The colour map lives with the program's other resident data, at the start of the data
// segment that the program is loaded with.
inline constexpr Far zo_colors{0x0050, 0};
inline constexpr int ZO_COLORS_SIZE = 768;

extern const Screen zo_screen;

// Puts the colour map's starting contents into PC memory; the program's start-up does this once,
// as loading a DOS program fills its data segment.
void zo_init_colors();
