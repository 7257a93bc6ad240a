// Frames given as indexed-colour PNG pictures: 320 x 200 pixels, each a colour index into the
// file's own palette of up to 256 colours.
#pragma once

#include <cstdint>
#include <string>

#include "fli_writer.h"

namespace fliwrite {

struct IndexedFrame {
    fliwriter::Picture picture;
    fliwriter::Palette palette;  // 6-bit components
};

// The 6-bit component nearest to an 8-bit one, v * 63 / 255 rounded half up. Since vumo shows a
// 6-bit component c as (c << 2) | (c >> 4), a picture taken of vumo's window comes back to the
// colours that made it.
constexpr std::uint8_t six_bits(std::uint8_t v)
{
    return static_cast<std::uint8_t>((v * 63 + 127) / 255);
}

// Reads an indexed-colour PNG of 320 x 200 pixels, at any bit depth from 1 to 8, interlaced or
// not. Colours past the end of a short palette are black; transparency is dropped, since a FLI
// file has none. Throws InputError when the file is not such a picture.
IndexedFrame read_png_frame(const std::string& path);

}  // namespace fliwrite
