// BLACK and COPY: the whole picture at once.
#pragma once

#include <algorithm>
#include <cstddef>

#include "format/picture.h"
#include "format/reader.h"

namespace format {

// BLACK reads no body: every pixel becomes colour 0.
void decode_black(ClippedPicture& picture);

// How many bytes of a FLI COPY body are taken when `avail` of the frame's bytes remain from the
// body on: the PC moves the picture in 16-bit words, so as many whole words as the body holds, up
// to the 64000-byte picture.
inline constexpr std::size_t fli_copy_bytes(std::size_t avail)
{
    constexpr std::size_t kFliPictureBytes = 64000;
    return 2 * std::min(kFliPictureBytes / 2, avail / 2);
}

// COPY: the body's bytes in picture order, row 0 first, as many as `count` (and the body) give.
void decode_copy(Reader& in, ClippedPicture& picture, std::size_t count);

}  // namespace format
