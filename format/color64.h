// COLOR_64 (FLI's colour chunk): colour packets of 6-bit components.
#pragma once

#include "format/colour.h"
#include "format/reader.h"

namespace format {

// Applies the body in `in` as the player does: to the colour registers `dac`, which keep the low
// 6 bits of each component, and to the colour map `map`, which keeps the bytes as they stand.
void decode_color_64(Reader in, Colours& dac, Colours& map);

}  // namespace format
