// One frame of a GIF made ready to write, from the picture before it on the screen: the smallest
// rectangle that holds every pixel whose colour changed, and its code stream, in which the
// pixels inside it that kept their colour may be transparent (the frame before then shows
// through), where that makes the codes shorter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tools/fliexport/changedrect.h"
#include "tools/fliexport/gifpalette.h"
#include "tools/fliexport/lzw.h"

namespace fliexport {

// Where a frame may differ from the one before: the area's pixels of both, as the frames give
// them, with the tables that make them the GIF's.
struct GifRegion {
    Rect area;
    bool first = false;  // the first frame, drawn whole: `before` is empty
    std::vector<std::uint8_t> before, after;
    std::shared_ptr<const GifTable> before_table, after_table;
    // With a key, the index of the frames shown clear in every one of them (else -1): the area
    // is the whole picture, `before` of the first frame all key; `cleared` is what the frame
    // before cleared once shown, which this one draws again; and `disposed`, when set, is the
    // rectangle that this frame draws and then clears, since the next one clears pixels in it.
    int key = -1;
    Rect cleared;
    std::optional<Rect> disposed;
};

struct GifImage {
    Rect rect;                       // empty when the frame shows what the one before showed
    int transparent = -1;            // the index left transparent, or -1
    bool dispose = false;            // the rectangle is cleared once the frame has been shown
    int code_size = 8;               // the LZW minimum code size
    std::vector<std::uint8_t> code;  // sub-blocks, as LzwEncoder gives them
};

// The codes are as wide as a table of 1 << `bits` colours needs; 0 takes the after table's.
GifImage encode_gif_image(const GifRegion& region, LzwEncoder& lzw, int bits = 0);

// The pixels that an image's codes stand for, as giflib reads them back, rows from the top.
// Throws std::runtime_error where they do not read back (never for codes made here).
std::vector<std::uint8_t> read_gif_codes(const GifImage& image);

// The same image with codes as wide as a table of 1 << `bits` colours needs (at least as wide
// as its own): its pixels read back from its codes and encoded again, the transparent ones
// staying so.
GifImage widen_gif_image(const GifImage& image, int bits, LzwEncoder& lzw);

// A frame of one pixel, the top left one, drawn as it is, which holds the picture up longer.
GifImage encode_gif_pixel(std::uint8_t pixel, int bits, LzwEncoder& lzw);

}  // namespace fliexport
