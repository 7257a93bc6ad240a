// CHUNK_COLOR into the VGA's colour registers (the DAC), where it shows at once.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// Loads each colour that the body at `body` names into the DAC register of its index. `avail` is
// how many of the frame's bytes remain from the body on: nothing beyond them is read. Colours past
// index 255 are dropped, exactly as fii_mem_fcuncomp drops them.
void fii_reg_fcuncomp(Far body, std::uint16_t avail);
