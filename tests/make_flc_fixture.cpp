// Writes a FLC file for the web page's tests, and the picture that the page must show when
// playback has ended, as 8-bit RGB (width x height x 3 bytes, rows from the top).
//
//   make_flc_fixture [--sparse] OUT.flc OUT.rgb WIDTH HEIGHT FRAMES MS [ASPECT_DX ASPECT_DY]
//
// Every picture varies from each pixel to its neighbours, so a page that shows a row or a column
// twice, or one too few, or blends two of them, cannot match; a square moves across it, and
// every frame has colours of its own that use all eight bits of each component, so a page that
// shows the wrong frame or reads the colours as FLI's cannot match either. The header's aspect
// is 0 and 0 (unknown) unless given.
//
// With --sparse the pictures are black but for the square, and frame 1 is black whole, so that
// a file of any size up to 8192 x 8192 holds a few kilobytes: the page's tests of large pictures
// need their size, not their bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/writer/flc_writer.h"
#include "write_file.h"

namespace {

using writer::Bytes;
using writer::Palette;
using writer::Picture;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

Picture picture_of(int frame, int width, int height, bool sparse)
{
    Picture picture(at(width) * at(height));
    if (sparse && frame == 0)
        return picture;
    for (int y = 0; y < height && !sparse; ++y)
        for (int x = 0; x < width; ++x)
            picture[at(y * width + x)] = static_cast<std::uint8_t>((x * 7 + y * 31) & 0xFF);
    int side = std::max(1, std::min(width, height) / (sparse ? 64 : 3));
    int left = (frame * 3) % (width - side + 1);
    int top = (frame * 2) % (height - side + 1);
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x)
            picture[at(y * width + x)] = static_cast<std::uint8_t>((x * 3 + y * 5 + frame) & 0xFF);
    return picture;
}

// Red tells the entries apart; green and blue change from frame to frame over the whole range.
Palette palette_of(int frame)
{
    Palette palette(at(writer::kPaletteBytes));
    for (int i = 0; i < writer::kColours; ++i) {
        palette[at(3 * i)] = static_cast<std::uint8_t>((i + frame * 11) & 0xFF);
        palette[at(3 * i + 1)] = static_cast<std::uint8_t>((i * 5 + frame * 67 + 3) & 0xFF);
        palette[at(3 * i + 2)] = static_cast<std::uint8_t>((255 - i) ^ (frame * 29 & 0xFF));
    }
    return palette;
}

Bytes rgb_of(const Picture& picture, const Palette& palette)
{
    Bytes rgb;
    rgb.reserve(picture.size() * 3);
    for (std::uint8_t index : picture)
        for (std::size_t c = 0; c < 3; ++c)
            rgb.push_back(palette[3 * std::size_t{index} + c]);
    return rgb;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool sparse = argc > 1 && std::string(argv[1]) == "--sparse";
    if (sparse) {
        --argc;
        ++argv;
    }
    const int largest = sparse ? 8192 : 4096;
    if (argc != 7 && argc != 9) {
        std::fputs("usage: make_flc_fixture [--sparse] OUT.flc OUT.rgb WIDTH HEIGHT FRAMES MS [ASPECT_DX ASPECT_DY]\n",
                   stderr);
        return 2;
    }
    int width = std::atoi(argv[3]);
    int height = std::atoi(argv[4]);
    int frames = std::atoi(argv[5]);
    int ms = std::atoi(argv[6]);
    int dx = argc == 9 ? std::atoi(argv[7]) : 0;
    int dy = argc == 9 ? std::atoi(argv[8]) : 0;
    if (width < 1 || width > largest || height < 1 || height > largest || frames < 1 || frames > 4000 || ms < 0 ||
        dx < 0 || dx > 65535 || dy < 0 || dy > 65535) {
        std::fputs("make_flc_fixture: WIDTH and HEIGHT 1-4096 (8192 --sparse), FRAMES 1-4000, MS 0 or more, ASPECT "
                   "0-65535\n",
                   stderr);
        return 2;
    }
    writer::FlcSettings settings;
    settings.size = {width, height};
    settings.speed_ms = static_cast<std::uint32_t>(ms);
    settings.aspect_dx = static_cast<std::uint16_t>(dx);
    settings.aspect_dy = static_cast<std::uint16_t>(dy);
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
    for (int i = 0; i < frames; ++i) {
        pictures.push_back(picture_of(i, width, height, sparse));
        palettes.push_back(palette_of(i));
    }
    Bytes file = writer::flc_animation(settings, pictures, palettes);
    return testing_support::write_file(argv[1], file) &&
                   testing_support::write_file(argv[2], rgb_of(pictures.back(), palettes.back()))
               ? 0
               : 1;
}
