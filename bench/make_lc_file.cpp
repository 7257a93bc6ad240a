// Writes the benchmark file: FRAMES frames of a shape moving over a noisy background, each frame
// after the first an LC delta.
//
//   make_lc_file OUT [FRAMES]
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tools/writer/fli_writer.h"
#include "write_file.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: make_lc_file OUT [FRAMES]\n", stderr);
        return 2;
    }
    int frames = argc > 2 ? std::atoi(argv[2]) : 2000;
    std::mt19937 noise(1);
    writer::Picture background(writer::kPixels);
    // Noise stays in 0-63, apart from the square's 200-249, so the square always stands out from
    // the background.
    for (auto& p : background)
        p = static_cast<std::uint8_t>(noise() % 64);
    writer::Palette palette(writer::kPaletteBytes);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i % 64);

    // Every picture is held until the file is encoded, so memory grows with FRAMES.
    std::vector<writer::Picture> pictures;
    for (int i = 0; i < frames; ++i) {
        writer::Picture picture = background;
        // These limits keep the 40-pixel square inside 320 x 200: x is at most 279, y at most 159.
        int x = (i * 3) % 280, y = (i * 2) % 160;
        for (int row = y; row < y + 40; ++row)
            for (int col = x; col < x + 40; ++col)
                picture[static_cast<std::size_t>(row * writer::kWidth + col)] = static_cast<std::uint8_t>(200 + i % 50);
        pictures.push_back(std::move(picture));
    }
    // The palette is repeated for each picture; the final 1 is the speed.
    writer::Bytes file = writer::animation(pictures, std::vector<writer::Palette>(pictures.size(), palette), 1);
    return testing_support::write_file(argv[1], file) ? 0 : 1;
}
