// A file to watch, opened for the viewer, which goes back in it: a regular file as it is; a pipe,
// a device or standard input ("-") first copied whole to a temporary file that has no name from
// the start, so that nothing is left behind however the viewer ends.
#pragma once

#include <string>

#include "decoder/decoder.h"

namespace fliview {

// The most a copied input may hold: what a FLIC header's 32-bit size can count (docs/limits.md).
inline constexpr long long kLargestCopiedInput = 0xFFFFFFFFLL;

struct ViewInput {
    decoder::Decoder decoder;
    std::string problem;  // where the input could not be copied: why; the decoder then has no file
};

// Opens `name` for `passes` passes.
ViewInput open_view_input(const std::string& name, int passes);

}  // namespace fliview
