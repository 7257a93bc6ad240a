// Whether a FLI file holds the ring frame that looping playback reads after the last frame.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

namespace vumo {

// Whether a frame lies wholly in the file at `at`: a frame header with the frame type whose
// size is at least its own and reaches no further than the file's end. Returns where the next
// frame begins, or -1. The file's position is left where it was.
std::int32_t frame_after(Dfile f, std::int32_t at);

// Walks frame headers from the first frame on, as far as `frame_count` frames, and tells
// whether a whole frame follows them. The file's position is left where it was.
bool ring_frame_follows(Dfile f, int frame_count);

}  // namespace vumo
