// One frame of an animated WebP made ready to mux, from the picture before it: the smallest
// rectangle (from an even corner, as WebP places frames) that holds every pixel whose colour
// changed, encoded losslessly on its own, either whole, replacing what the frame before showed
// there, or with what kept its colour left transparent and blended over the frame before,
// whichever is smaller.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <webp/encode.h>

#include "tools/fliexport/changedrect.h"

namespace fliexport {

// Where a frame may differ from the one before: the area's pixels of both as 0xAARRGGBB. The
// area starts at even coordinates.
struct WebpRegion {
    Rect area;
    bool first = false;  // the first frame, drawn whole: `before` is empty
    std::vector<std::uint32_t> before, after;
};

struct WebpImage {
    Rect rect;                       // empty when the frame shows what the one before showed
    bool blend = false;              // drawn over the frame before, which shows where it is clear
    std::vector<std::uint8_t> webp;  // a still WebP file of the rectangle
};

// The settings a frame is encoded with: `quick` for every frame, and where every pixel of the
// rectangle changed (so that there is nothing else to choose), `thorough` too, keeping the
// smaller; neither level stores every such frame smaller than the other.
struct WebpEffort {
    WebPConfig quick{}, thorough{};
};

// Throws std::runtime_error with libwebp's reason when it fails.
WebpImage encode_webp_image(const WebpRegion& region, const WebpEffort& effort);

// The picture of one pixel, the top left one, drawn as it is: it holds the picture up longer.
WebpImage encode_webp_pixel(std::uint32_t argb, const WebPConfig& config);

}  // namespace fliexport
