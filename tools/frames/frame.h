// One picture of an input animation as vumo-fliwrite takes it in: either indexed (colour
// indices and a palette of 8-bit components, which the writer may keep exactly) or true colour
// (red, green, blue and alpha a pixel), with how long it lasts where the input says.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/writer/fli_writer.h"

namespace frames {

struct Frame {
    writer::PictureSize size;
    // Indexed: size.pixels() colour indices, rows from the top, and 768 bytes of 8-bit r, g, b.
    // Both empty for a true-colour frame.
    writer::Picture picture;
    writer::Palette palette;
    int palette_colours = 256;  // how many entries of `palette` the input gave
    // True colour: 4 bytes a pixel, r, g, b, a, rows from the top; empty for an indexed frame.
    std::vector<std::uint8_t> rgba;
    // How long the frame is shown, where the input says (GIF, WebP, FLI, FLC); PNGs say nothing.
    std::optional<std::uint32_t> duration_ms;
    // A FLI input's speed word, so that a FLI file written from FLI frames keeps its exact pace.
    std::optional<std::uint16_t> fli_speed;

    bool indexed() const { return rgba.empty(); }
};

// The same picture as true colour, every pixel opaque where it is indexed.
std::vector<std::uint8_t> rgba_of(const Frame& frame);

}  // namespace frames
