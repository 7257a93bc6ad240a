// BYTE_RUN: every line of the picture as runs of one byte and stretches of literal bytes.
#pragma once

#include "format/picture.h"
#include "format/reader.h"

namespace format {

// Decodes `lines` line records from `in` onto lines 0 to lines - 1 of `picture`, each line as its
// packet count says. Decoding stops where the body runs out; writes outside the picture are
// dropped.
void decode_byte_run(Reader& in, ClippedPicture& picture, int lines);

}  // namespace format
