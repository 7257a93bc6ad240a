// Writes a FLI file of three frames whose last two change colours only, for the web page's test:
// a page that draws only when the picture's indices change would keep the first frame's colours.
//
//   palette_fixture OUT.fli SPEED
//
// Frame 1 sets the picture (bands of every index) and a palette; frame 2 replaces every colour;
// frame 3 changes a run of 32 of them. The ring frame back to frame 1 follows, as in any file.
#include <cstdio>
#include <cstdlib>

#include "tools/writer/fli_writer.h"
#include "write_file.h"

namespace {

using writer::Bytes;
using writer::Palette;
using writer::Picture;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

Picture bands()
{
    Picture picture(at(writer::kPixels));
    for (int y = 0; y < writer::kHeight; ++y)
        for (int x = 0; x < writer::kWidth; ++x)
            picture[at(y * writer::kWidth + x)] = static_cast<std::uint8_t>((x + y / 8 * 13) & 0xFF);
    return picture;
}

Palette palette_of(int seed)
{
    Palette palette(at(writer::kPaletteBytes));
    for (int i = 0; i < writer::kPaletteBytes; ++i)
        palette[at(i)] = static_cast<std::uint8_t>((i * (seed + 3) + seed * 17) & 63);
    return palette;
}

}  // namespace

int main(int argc, char** argv)
{
    int speed = argc == 3 ? std::atoi(argv[2]) : -1;
    if (speed < 0 || speed > 65535) {
        std::fputs("usage: palette_fixture OUT.fli SPEED (0-65535)\n", stderr);
        return 2;
    }
    Palette third = palette_of(2);
    Palette changed = palette_of(5);
    for (int i = 3 * 100; i < 3 * 132; ++i)
        third[at(i)] = changed[at(i)];
    Bytes file = writer::animation({bands(), bands(), bands()}, {palette_of(1), palette_of(2), third},
                                   static_cast<std::uint16_t>(speed));
    return testing_support::write_file(argv[1], file) ? 0 : 1;
}
