// A picture scaled to fit a box of another size, its shape kept, in the middle of bars of a
// background colour.
#pragma once

#include "tools/frames/colours.h"
#include "tools/frames/frame.h"

namespace frames {

// Nearest sampling keeps pixel art's hard edges; area averaging weighs every source pixel by how
// much of it each new pixel covers, for photographs and for pictures made smaller.
enum class ScaleFilter { kNearest, kArea };

// The frame as true colour of `box`'s size; its times stay.
Frame fit(const Frame& frame, writer::PictureSize box, ScaleFilter filter, Rgb background);

}  // namespace frames
