// Frames given as indexed-colour PNG pictures: any size that an FLC file holds, each pixel a
// colour index into the file's own palette of up to 256 colours.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/writer/fli_writer.h"

namespace fliwrite {

struct IndexedFrame {
    writer::PictureSize size;
    writer::Picture picture;  // size.width x size.height colour indices, rows from the top
    writer::Palette palette;  // 768 bytes: the file's 8-bit components, black past its end
};

// The 6-bit component nearest to an 8-bit one, v * 63 / 255 rounded half up. Since vumo shows a
// 6-bit component c as (c << 2) | (c >> 4), a picture taken of vumo's window comes back to the
// colours that made it.
constexpr std::uint8_t six_bits(std::uint8_t v) { return static_cast<std::uint8_t>((v * 63 + 127) / 255); }

// Whether libpng checks the chunks' CRCs and the zlib stream's Adler-32. Only a fuzzer ignores
// them, so that its mutations reach the code behind them; the tool always checks.
enum class Checksums { kChecked, kIgnored };

// The palette with every component made 6 bits, for a FLI file.
writer::Palette six_bit_palette(const writer::Palette& palette);

// Reads an indexed-colour PNG of 1 to 65535 pixels a side and at most 2^26 pixels (a larger
// picture is refused before its pixels are read), at any bit depth from 1 to 8, interlaced or
// not. Colours past the end of a short palette are black; transparency is dropped, since a FLI
// file has none. The file is streamed through libpng, and chunks other than the header, the
// palette and the image data are skipped unread, so neither memory nor time grows with text or
// profiles a file may carry. Throws InputError when the file is not such a picture.
IndexedFrame read_png_frame(const std::string& path);

// The same from a file already open at its start, named `name` in the messages.
IndexedFrame read_png_frame(std::FILE* file, const std::string& name, Checksums checksums);

}  // namespace fliwrite
