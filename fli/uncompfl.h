// The chunk walk: a frame's chunks, each handed to its decoder.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"
#include "pc/vgavars.h"

// Decodes the chunks of one frame onto `screen`: `frame` is the frame's header in PC memory,
// `data` its `data_size` bytes of chunks. With `colors` set, waits for the vertical retrace
// first and loads colour chunks into the VGA's colour registers as well as the screen's map.
void fli_uncomp(const Screen* screen, Far frame, Far data, std::uint16_t data_size, Boolean colors);
