// Playing a file once through, at its own speed.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// Goes on while fewer frames than the file holds have been shown.
Boolean fli_until_finished(std::int16_t frame, std::int16_t frame_count, std::int16_t loop);

// Plays the named file once, at its own speed.
Errval fli_once(Far name);
