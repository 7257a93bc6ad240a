// The picture as text: each cell shows two pixels, one above the other, in 24-bit colour, so a
// terminal of 320 x 100 cells shows every pixel of the PC's screen exactly, and one of W x H/2
// cells a picture of W x H (the lower half of the last row black where H is odd). A cell is one of
//
//   ▀ (U+2580)  the upper pixel in the foreground colour, the lower one in the background
//   ▄ (U+2584)  the other way round
//   █ (U+2588)  both pixels in the foreground colour
//   (space)     both pixels in the background colour
//
// whichever needs the fewest colour changes (ESC [ 38;2;R;G;B m and ESC [ 48;2;R;G;B m). After
// the first frame only the cells that changed since the frame encoded last are drawn, that is
// since what the terminal was last sent (the terminal monitor encodes only the frames it
// sends); the cursor steps over the others (ESC [ N C). Every frame ends with the colours reset (ESC [ m), so that text
// written after it has the terminal's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/terminal/pictureencoder.h"

namespace display {

class HalfBlockEncoder final : public PictureEncoder {
public:
    HalfBlockEncoder();  // for the PC's screen
    HalfBlockEncoder(int width, int height);
    void encode(const Snapshot& snapshot, std::string& out) override;
    void encode(const Picture& picture, std::string& out) override;
    void forget_shown() override { drawn_ = false; }

private:
    // A cell's two colours as 0xRRGGBB.
    struct Cell {
        std::uint32_t upper;
        std::uint32_t lower;
        bool operator==(const Cell&) const = default;
    };

    void encode_cells(std::string& out);
    void encode_row(int row, std::string& out);
    void draw(const Cell& cell, std::string& out);
    void set_colours(std::uint32_t foreground, std::uint32_t background, std::string& out);

    int width_;
    int rows_;
    std::vector<Cell> cells_;  // the frame being drawn
    std::vector<Cell> shown_;  // what the terminal shows
    bool drawn_ = false;
    std::uint32_t foreground_ = 0;
    std::uint32_t background_ = 0;
};

}  // namespace display
