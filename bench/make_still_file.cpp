// Writes a file whose frames never change: one picture, then FRAMES - 1 frames with nothing in
// them, SPEED apart. Playing it costs only the waiting, and the window draws nothing after the
// first frame.
//
//   make_still_file OUT FRAMES SPEED
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/writer/fli_writer.h"
#include "write_file.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: make_still_file OUT FRAMES SPEED\n", stderr);
        return 2;
    }
    int frames = std::atoi(argv[2]);
    int speed = std::atoi(argv[3]);
    if (frames < 1 || frames > 4000 || speed < 0 || speed > 65535) {
        std::fputs("make_still_file: FRAMES 1-4000, SPEED 0-65535\n", stderr);
        return 2;
    }
    writer::Picture picture(writer::kPixels);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>((i % writer::kWidth + i / writer::kWidth) & 0xFF);
    writer::Palette palette(writer::kPaletteBytes);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i % 64);
    auto count = static_cast<std::size_t>(frames);
    // Every frame after the first is the smallest delta from an equal picture: no chunk at all.
    writer::Bytes file =
        writer::animation(std::vector<writer::Picture>(count, picture), std::vector<writer::Palette>(count, palette),
                          static_cast<std::uint16_t>(speed));
    return testing_support::write_file(argv[1], file) ? 0 : 1;
}
