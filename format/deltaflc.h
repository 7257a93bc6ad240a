// DELTA_FLC (the extended variant's word-oriented delta): changed pixels, two at a time, on the
// lines that carry packets, with words between them that skip lines or set a line's last pixel.
#pragma once

#include "format/picture.h"
#include "format/reader.h"

namespace format {

// Decodes the body in `in` onto `picture`. Decoding stops where the body runs out (what it drew
// stays) or once a skip passes the last line (nothing more could be drawn); writes outside the
// picture are dropped. False for damage: a word with the top bits 01, which means nothing.
bool decode_delta_flc(Reader& in, ClippedPicture& picture);

}  // namespace format
