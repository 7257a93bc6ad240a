// Which way of drawing a terminal offers, and how big the picture is drawn there: the choice
// that decides the mode query when no window can be shown. Every layout keeps one line free
// below the picture, where the cursor waits between frames, so that the program's message
// line and the shell's prompt come out under the picture without scrolling it.
#pragma once

#include <optional>

#include "display/pictureshape.h"
#include "display/terminal/terminalanswers.h"

namespace display {

struct TerminalFacts {
    TerminalAnswers answers;
    int columns = 0;  // the terminal's size in cells, and in pixels where it says (else 0)
    int rows = 0;
    int width_pixels = 0;
    int height_pixels = 0;
    bool colour_variable_direct = false;  // COLORTERM says truecolor or 24bit, or TERM is a -direct type
    bool utf8 = false;                    // the locale's characters are UTF-8
};

enum class TerminalDrawing { kKitty, kSixel, kHalfBlocks };

struct TerminalLayout {
    TerminalDrawing drawing = TerminalDrawing::kHalfBlocks;
    int columns = 0;  // the cells that the picture covers
    int rows = 0;
    int factor = 1;  // sixel: each pixel drawn factor pixels wide and 1.2 x factor high on average
};

// The best exact way that the terminal offers, in the order kitty graphics, sixel,
// half-blocks; nothing when it offers none.
std::optional<TerminalLayout> choose_layout(const TerminalFacts& facts);

// A character cell's size in pixels, as the terminal answered or as its size in pixels gives
// it; 0 x 0 where neither is plausible.
Size terminal_cell_size(const TerminalFacts& facts);
// Whether the terminal's size in cells is one a terminal gives (16 bits each way).
bool terminal_size_plausible(const TerminalFacts& facts);

}  // namespace display
