/*
 * Works out sizes and positions in whole numbers, widening to 64 bits where products or sums could
 * overflow. shown_size is the base: largest_multiple tries its results against the room, and
 * window_size and next_zoom build on that. fit_shape goes the other way, from the area to the box,
 * and serves where no whole multiple is wanted or fits.
 */
#include "display/pictureshape.h"

#include <algorithm>

namespace display {

namespace {

// The lower bound of 1 also lets largest_multiple divide by a shown size.
int clamp_shown(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, 1, kLargestShown));
}

// numerator / denominator, to the nearest whole number.
std::int64_t rounded(std::int64_t numerator, std::int64_t denominator)
{
    return (2 * numerator + denominator) / (2 * denominator);
}

}  // namespace

Size shown_size(Size picture, PixelShape shape, int multiple)
{
    std::int64_t w = std::int64_t{picture.width} * multiple;
    std::int64_t h = std::int64_t{picture.height} * multiple;
    // A pixel is down:across wide against high; the longer side takes the ratio.
    if (shape.down <= shape.across)
        h = rounded(h * shape.across, shape.down);
    else
        w = rounded(w * shape.down, shape.across);
    return {clamp_shown(w), clamp_shown(h)};
}

int largest_multiple(Size picture, PixelShape shape, Size room)
{
    Size once = shown_size(picture, shape, 1);
    int multiple = std::min(room.width / once.width, room.height / once.height);
    // Rounding can make a multiple a device pixel larger than the once-size times it.
    while (multiple > 0) {
        // With shape 6:5 a height of 2 shows as 2 once but as 5 twice, so a room 4 high first
        // suggests 2 and ends at 1.
        Size size = shown_size(picture, shape, multiple);
        if (size.width <= room.width && size.height <= room.height)
            break;
        --multiple;
    }
    return multiple;
}

Box fit_shape(Size area, Size picture, PixelShape shape)
{
    // For mode 13h these are 1600 and 1200. An area of 1920 x 1080 gives a width of min(1920, 1080
    // * 1600 / 1200) = 1440, and from that the height 1080.
    std::int64_t across = std::int64_t{picture.width} * shape.down;  // the shown width and height, in proportion
    std::int64_t down = std::int64_t{picture.height} * shape.across;
    // At least a pixel across, however narrow the shape.
    std::int64_t w = std::max<std::int64_t>(1, std::min<std::int64_t>(area.width, area.height * across / down));
    std::int64_t h = std::min<std::int64_t>(area.height, w * down / across);
    Size size{static_cast<int>(std::max<std::int64_t>(w, 1)), static_cast<int>(std::max<std::int64_t>(h, 1))};
    return centred(area, size);
}

Box centred(Size area, Size size)
{
    return {(area.width - size.width) / 2, (area.height - size.height) / 2, size.width, size.height};
}

Size window_size(Size picture, PixelShape shape, Size screen)
{
    // A 1920 x 1080 screen leaves 1536 x 864, where mode 13h, 320 x 240 once, fits three times:
    // 960 x 720.
    Size room{std::max(1, screen.width * 4 / 5), std::max(1, screen.height * 4 / 5)};
    int multiple = largest_multiple(picture, shape, room);
    Size once = shown_size(picture, shape, 1);
    if (multiple > 0)
        return shown_size(picture, shape, multiple);
    // Once may take more than the 80 %, as long as the whole screen holds it.
    if (once.width <= screen.width && once.height <= screen.height)
        return once;
    Box fitted = fit_shape(screen, picture, shape);
    return {fitted.width, fitted.height};
}

Box zoomed_box(Zoom zoom, Size area, Size picture, PixelShape shape)
{
    switch (zoom.kind) {
    case Zoom::Kind::kFit: return fit_shape(area, picture, shape);
    case Zoom::Kind::kOneToOne: return centred(area, picture);
    case Zoom::Kind::kMultiple: return centred(area, shown_size(picture, shape, zoom.multiple));
    }
    return fit_shape(area, picture, shape);
}

Zoom next_zoom(Zoom zoom, Size area, Size picture, PixelShape shape)
{
    int largest = largest_multiple(picture, shape, area);
    // Leaving fit or one-to-one starts at 1. Where not even that fits, largest is 0 and the zoom
    // goes to fit.
    int next = zoom.kind == Zoom::Kind::kMultiple ? zoom.multiple + 1 : 1;
    if (next > largest)
        return {};
    return {Zoom::Kind::kMultiple, next};
}

Box visible_part(Box box, Size area)
{
    int left = std::max(box.x, 0);
    int top = std::max(box.y, 0);
    // The right edge never falls below the left one, so a box at x 70 in an area 60 wide gets
    // width 0, not a negative one.
    int right = std::min<std::int64_t>(std::int64_t{box.x} + box.width, area.width) > left
                    ? static_cast<int>(std::min<std::int64_t>(std::int64_t{box.x} + box.width, area.width))
                    : left;
    int bottom = std::min<std::int64_t>(std::int64_t{box.y} + box.height, area.height) > top
                     ? static_cast<int>(std::min<std::int64_t>(std::int64_t{box.y} + box.height, area.height))
                     : top;
    return {left, top, right - left, bottom - top};
}

}  // namespace display
