// How the viewer's pictures are laid out in a terminal: the same ways and the same order as the
// PC's screen (kitty graphics, sixel, half-blocks), for a picture of any size and shape. A
// picture is drawn exactly where the terminal's cells or pixels allow (half-blocks: a cell for
// two pixels; sixel: each pixel a whole number of pixels across and its shape down; kitty: a box
// of cells of its shape, scaled by the terminal), and otherwise fitted in: reduced by nearest
// pixels to `drawn`. One line below the picture is kept for the status line.
#pragma once

#include <optional>

#include "display/picture.h"
#include "display/pictureshape.h"
#include "display/terminal/terminallayout.h"

namespace display {

struct PictureLayout {
    TerminalLayout layout;  // the cells that the picture covers, and sixel's factor
    Size drawn;             // the picture's size as encoded: its own, or smaller to fit
};

std::optional<PictureLayout> choose_picture_layout(const TerminalFacts& facts, Size picture, PixelShape shape);

}  // namespace display
