// A fixed palette (a game's own) from a file: an indexed PNG's palette, a GIMP palette (.gpl), a
// JASC palette (.pal), an Adobe colour table (.act, 768 bytes, or 772 with a count), or 768 raw
// bytes of 6-bit or 8-bit components, which only the caller can tell apart.
#pragma once

#include <optional>
#include <string>

#include "tools/writer/fli_writer.h"

namespace frames {

struct FixedPalette {
    writer::Palette palette;  // 768 bytes of 8-bit r, g, b; black past the file's colours
    int colours = 0;          // how many entries the file gives: the only ones pixels may take
};

// `raw_bits` says what a raw file holds (6 or 8 bits a component); without it a raw file is
// refused. Throws InputError naming the file and what is wrong.
FixedPalette read_fixed_palette(const std::string& path, std::optional<int> raw_bits);

}  // namespace frames
