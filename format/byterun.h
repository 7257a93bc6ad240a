// BYTE_RUN: every line of the picture as runs of one byte and stretches of literal bytes.
#pragma once

#include "format/picture.h"
#include "format/reader.h"

namespace format {

// Decodes `lines` line records from `in` onto lines 0 to lines - 1 of `picture`, each line as its
// packet count says. Decoding stops where the body runs out; writes outside the picture are
// dropped.
void decode_byte_run(Reader& in, ClippedPicture& picture, int lines);

// The same for the extended variant, whose wider pictures overflow a line's packet-count byte:
// the byte is passed over, and each line's packets are decoded until they have covered its
// width. Every line of `picture` is decoded.
void decode_byte_run_by_width(Reader& in, ClippedPicture& picture);

}  // namespace format
