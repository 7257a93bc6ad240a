// Frames given as PNG pictures of any kind and any size that an FLC file holds: indexed ones keep
// their indices and palette, the others (greyscale and true colour, 8 or 16 bits, with or
// without alpha) come as 8-bit r, g, b, a.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/frames/frame.h"
#include "tools/writer/fli_writer.h"

namespace frames {

// The 6-bit component nearest to an 8-bit one, v * 63 / 255 rounded half up. Since vumo shows a
// 6-bit component c as (c << 2) | (c >> 4), a picture taken of vumo's window comes back to the
// colours that made it.
constexpr std::uint8_t six_bits(std::uint8_t v) { return static_cast<std::uint8_t>((v * 63 + 127) / 255); }

// Whether libpng checks the chunks' CRCs and the zlib stream's Adler-32. Only a fuzzer ignores
// them, so that its mutations reach the code behind them; the tool always checks.
enum class Checksums { kChecked, kIgnored };

// The palette with every component made 6 bits, for a FLI file.
writer::Palette six_bit_palette(const writer::Palette& palette);

// Reads a PNG of 1 to 65535 pixels a side and at most 2^26 pixels (a larger picture is refused
// before its pixels are read), of any kind and bit depth, interlaced or not. An indexed picture
// comes as its indices and palette (colours past the end of a short palette are black) unless
// its transparency makes some colour less than half opaque: then, as every other kind, it comes
// as true colour. An animated PNG is refused, since only its first picture could be read. The
// file is streamed through libpng, and chunks other than the header, the palette, the
// transparency and the image data are skipped unread, so neither memory nor time grows with text
// or profiles a file may carry. Throws InputError when the file is not such a picture.
Frame read_png_frame(const std::string& path);

// The same from a file already open at its start, named `name` in the messages.
Frame read_png_frame(std::FILE* file, const std::string& name, Checksums checksums);

}  // namespace frames
