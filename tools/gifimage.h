// One frame of a GIF made ready to write, from the picture before it on the screen: the smallest
// rectangle that holds every pixel whose colour changed, and its code stream, in which the
// pixels inside it that kept their colour may be transparent (the frame before then shows
// through), where that makes the codes shorter.
#pragma once

#include <cstdint>
#include <vector>

#include "changedrect.h"
#include "gifpalette.h"
#include "lzw.h"

namespace fliexport {

struct GifImage {
    Rect rect;              // empty when the frame shows what the one before showed
    int transparent = -1;   // the index left transparent, or -1
    int code_size = 8;      // the LZW minimum code size
    std::vector<std::uint8_t> code;  // sub-blocks, as LzwEncoder gives them
};

// `before` is null for the first frame, which is drawn whole.
GifImage encode_gif_image(const GifPicture* before, const GifPicture& after, LzwEncoder& lzw);

// A frame of one pixel drawn as it is, which holds the picture up longer.
GifImage encode_gif_pixel(const GifPicture& shown, LzwEncoder& lzw);

}  // namespace fliexport
