/*
 * Fills or copies a picture in one step from its first pixel.
 */
#include "format/wholepicture.h"

#include <algorithm>

namespace format {

void decode_black(ClippedPicture& picture) { picture.fill(0, picture.size(), 0); }

void decode_copy(Reader& in, ClippedPicture& picture, std::size_t count)
{
    // The smaller count is taken because first() must not ask for more than the span holds.
    std::span<const std::uint8_t> pixels = in.rest();
    picture.copy(0, pixels.first(std::min(count, pixels.size())));
}

}  // namespace format
