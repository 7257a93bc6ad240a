// A decoded frame as the picture a display is handed: its indices, its 8-bit colours and the
// file's pixel shape.
#pragma once

#include "decoder/decoder.h"
#include "decoder/frame.h"
#include "display/picture.h"

namespace viewer {

// Fills `picture` (reusing what it holds) from `frame`.
void fill_picture(display::Picture& picture, const decoder::Frame& frame, decoder::PixelAspect aspect);

}  // namespace viewer
