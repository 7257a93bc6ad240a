// The bodies of the pixel chunks, for pictures of any size: BYTE_RUN, the byte-oriented line
// delta (DELTA_FLI, FLI's LC chunk) and the word-oriented one (DELTA_FLC).
//
// Each encoder keeps every packet inside its own line, never letting one run on into the next,
// and picks runs only where they save bytes. A delta encoder answers nullopt when nothing
// changed or when the change cannot be said in its form (a line that needs more packets than
// its count field holds).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace writer {

using Bytes = std::vector<std::uint8_t>;

// A picture's shape: rows of `width` colour indices, `height` of them, from the top.
struct PictureSize {
    int width = 0;
    int height = 0;
    std::size_t pixels() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    bool operator==(const PictureSize&) const = default;
};

using PixelSpan = std::span<const std::uint8_t>;

// Every line: a packet-count byte, then runs (positive size byte, one pixel) and literals
// (negative size byte, the pixels). Lines of more than 255 packets, which only pictures far
// wider than FLI's can need, carry the count's low 8 bits: readers of such pictures go by the
// width, not by the count.
Bytes byte_run_body(PixelSpan picture, PictureSize size);

// The band from the first to the last changed line: a word with the first line, a word with
// the count, then each line's packet-count byte and packets of a skip byte and a size byte
// (positive: literal pixels; negative: one pixel repeated).
std::optional<Bytes> delta_fli_body(PixelSpan prev, PixelSpan next, PictureSize size);

// A word with the number of line records; each record starts with words that skip unchanged
// lines, then (odd widths) a word with the line's last pixel when it changed, then the packet
// count, then packets of a skip byte and a size byte (positive: pixel pairs; negative: one
// pair repeated). Packets cover pixel pairs from column 0 and never reach the last pixel of an
// odd width.
std::optional<Bytes> delta_flc_body(PixelSpan prev, PixelSpan next, PictureSize size);

}  // namespace writer
