// DELTA_FLI (FLI's line-compressed chunk): changed pixels in a band of lines.
#pragma once

#include "format/picture.h"
#include "format/reader.h"

namespace format {

// Decodes the body in `in` onto the band of lines of `picture` that its first line and line count
// name. Decoding stops where the body runs out; writes outside the picture are dropped; a line
// count of 0 decodes nothing.
void decode_delta_fli(Reader& in, ClippedPicture& picture);

}  // namespace format
