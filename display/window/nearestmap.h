// The picture on a rectangle of screen pixels by nearest neighbour, in one pass: each screen
// pixel shows the picture pixel that its centre falls in, looked up through the frame's colours.
// Where the rectangle is a whole multiple of the picture this is the picture enlarged by that
// factor; in a 4:3 rectangle the picture's rows cover 3 or 4 screen rows (3.6 on average at
// 960 x 720), and every picture pixel's centre shows that pixel exactly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/picture.h"
#include "display/pictureshape.h"

namespace display {

class NearestMap {
public:
    // A rectangle of `width` x `height` screen pixels, both at least 1, for a picture of
    // `picture_width` x `picture_height` (the PC's screen unless given).
    NearestMap(int width, int height, int picture_width = kPictureWidth, int picture_height = kPictureHeight);
    // The part `visible` of a picture of `picture` shown on the box `shown` (`visible` inside it,
    // both on the same screen).
    NearestMap(Box shown, Box visible, Size picture);

    int width() const { return static_cast<int>(columns_.size()); }
    int height() const { return static_cast<int>(rows_.size()); }

    // Writes the whole rectangle: `top_left` is its first pixel, 32 bits each, and its rows lie
    // `pitch` bytes apart. `colours` are the frame's 256 colours in the screen's own format.
    void draw(const std::array<std::uint8_t, kPictureSize>& picture, const std::array<std::uint32_t, 256>& colours,
              std::uint8_t* top_left, int pitch) const;
    // The same for a picture of the size given at construction, its rows one after another.
    void draw(const std::uint8_t* indices, const std::array<std::uint32_t, 256>& colours, std::uint8_t* top_left,
              int pitch) const;
    int picture_width() const { return picture_width_; }
    int picture_height() const { return picture_height_; }

private:
    int picture_width_;
    int picture_height_;
    std::vector<int> columns_;  // the picture column shown in each screen column
    std::vector<int> rows_;     // the picture row shown in each screen row
};

}  // namespace display
