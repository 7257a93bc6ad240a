// Where a picture goes on a screen of device pixels: the size it takes at a whole multiple, the
// largest box of its shape in an area, and the size a window opens at. Pixels that are not
// square make one axis the picture's own multiple and the other that times the pixel's shape,
// rounded, so that every picture pixel covers a whole number of device pixels on the first axis
// and the nearest map spreads the second evenly.
#pragma once

#include <cstdint>

#include "display/picture.h"

namespace display {

struct Size {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const Box&, const Box&) = default;
};

// The picture's size at `multiple` (1 or more), each side at most kLargestShown.
Size shown_size(Size picture, PixelShape shape, int multiple);
inline constexpr int kLargestShown = 1 << 24;

// The largest multiple whose shown size fits in `room`, or 0 when even once does not.
int largest_multiple(Size picture, PixelShape shape, Size room);

// The largest box of the picture's shape in `area`, centred; at least 1 x 1.
Box fit_shape(Size area, Size picture, PixelShape shape);

// A box of `size` centred in `area`; it starts left of or above the area where it is larger.
Box centred(Size area, Size size);

// How large a display shows the picture: the largest box of its shape, one device pixel a
// pixel, or a whole multiple.
struct Zoom {
    enum class Kind { kFit, kOneToOne, kMultiple };
    Kind kind = Kind::kFit;
    int multiple = 1;  // for kMultiple
    friend constexpr bool operator==(const Zoom&, const Zoom&) = default;
};

// The box the picture takes in `area` at `zoom`, centred; it may be larger than the area.
Box zoomed_box(Zoom zoom, Size area, Size picture, PixelShape shape);

// The zoom after `zoom` for `z`: fitted, then once, twice and so on as far as fits, then fitted again.
Zoom next_zoom(Zoom zoom, Size area, Size picture, PixelShape shape);

// The part of `box` inside `area`, empty where none is.
Box visible_part(Box box, Size area);

// The size a window opens at on a screen of `screen`: the largest multiple of the picture that
// fits in 80 % of it, at least once; a picture larger than the screen fitted in it.
Size window_size(Size picture, PixelShape shape, Size screen);

}  // namespace display
