// The playback loop: frames at the file's pace until the caller says stop.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// Asked before every frame and at every clock reading while a frame is awaited: the frames shown
// so far, the file's frame count and the passes completed. Nonzero goes on, 0 stops.
using Untilfunc = Boolean (*)(std::int16_t frame, std::int16_t frame_count, std::int16_t loop);

// Plays the named file from its first frame, one frame every `speed` units of 65 clock units
// (a negative speed takes the file's own), looping through the ring frame until `until` says
// stop. Returns the result of the last frame read, or the refusal of the file.
Errval fli_until(Far name, std::int16_t speed, Untilfunc until);
