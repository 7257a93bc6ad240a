// Writes a FLI file for the end-to-end window tests and benchmarks, and the picture that the
// window must show when playback has ended, as 8-bit RGB (320 x 200 x 3 bytes, rows from the top).
//
//   make_fixture OUT.fli OUT.rgb FRAMES SPEED [DAMAGED]
//
// Every picture varies from each pixel to its neighbours, so a window that shows a row or a
// column twice, or one too few, or blends two of them, cannot match; a square moves across
// it, and every frame has a palette of its own, so a window that shows the wrong frame or the
// wrong colours cannot match either. With DAMAGED (counting frames from 1), that frame's
// header is not a frame header: playback stops there and the frame before it stays up.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/writer/fli_writer.h"
#include "write_file.h"

namespace {

using writer::Bytes;
using writer::Palette;
using writer::Picture;

std::size_t at(int index) { return static_cast<std::size_t>(index); }

Picture picture_of(int frame)
{
    Picture picture(at(writer::kPixels));
    for (int y = 0; y < writer::kHeight; ++y)
        for (int x = 0; x < writer::kWidth; ++x)
            picture[at(y * writer::kWidth + x)] = static_cast<std::uint8_t>((x * 7 + y * 31) & 0xFF);
    int left = (frame * 5) % (writer::kWidth - 40);
    int top = (frame * 3) % (writer::kHeight - 40);
    for (int y = top; y < top + 40; ++y)
        for (int x = left; x < left + 40; ++x)
            picture[at(y * writer::kWidth + x)] = static_cast<std::uint8_t>((x + y + frame) & 0xFF);
    return picture;
}

// Components from the whole 6-bit range, so that the low bits that the conversion to 8 bits
// repeats are exercised too.
Palette palette_of(int frame)
{
    Palette palette(at(writer::kPaletteBytes));
    for (int i = 0; i < writer::kColours; ++i) {
        palette[at(3 * i)] = static_cast<std::uint8_t>((i + frame * 11) & 63);
        palette[at(3 * i + 1)] = static_cast<std::uint8_t>((i * 5 + frame * 3 + 20) & 63);
        palette[at(3 * i + 2)] = static_cast<std::uint8_t>(((i >> 2) ^ (frame * 9)) & 63);
    }
    return palette;
}

Bytes damaged_file(const std::vector<Picture>& pictures, const std::vector<Palette>& palettes, std::uint16_t speed,
                   int damaged)
{
    std::vector<Bytes> frames{writer::first_frame(pictures[0], palettes[0])};
    for (std::size_t i = 1; i < at(damaged - 1); ++i)
        frames.push_back(writer::delta_frame(pictures[i - 1], palettes[i - 1], pictures[i], palettes[i]));
    frames.push_back(writer::frame_raw(writer::kFrameHeaderSize, 0x0000, 0, {}));
    Bytes file = writer::header(static_cast<std::int16_t>(pictures.size()), speed);
    for (const Bytes& frame : frames)
        file.insert(file.end(), frame.begin(), frame.end());
    return file;
}

// What a VGA's 6-bit component looks like on an 8-bit display: 63 is full white, 0 black.
std::uint8_t eight_bits(std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

Bytes rgb_of(const Picture& picture, const Palette& palette)
{
    Bytes rgb;
    rgb.reserve(picture.size() * 3);
    for (std::uint8_t index : picture)
        for (std::size_t c = 0; c < 3; ++c)
            rgb.push_back(eight_bits(palette[3 * std::size_t{index} + c]));
    return rgb;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fputs("usage: make_fixture OUT.fli OUT.rgb FRAMES SPEED [DAMAGED]\n", stderr);
        return 2;
    }
    int frames = std::atoi(argv[3]);
    int speed = std::atoi(argv[4]);
    int damaged = argc == 6 ? std::atoi(argv[5]) : 0;
    if (frames < 1 || frames > 4000 || speed < 0 || speed > 65535 || damaged < 0 || damaged == 1 || damaged > frames) {
        std::fputs("make_fixture: FRAMES 1-4000, SPEED 0-65535, DAMAGED 2-FRAMES\n", stderr);
        return 2;
    }
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
    for (int i = 0; i < frames; ++i) {
        pictures.push_back(picture_of(i));
        palettes.push_back(palette_of(i));
    }
    auto pace = static_cast<std::uint16_t>(speed);
    Bytes file =
        damaged > 0 ? damaged_file(pictures, palettes, pace, damaged) : writer::animation(pictures, palettes, pace);
    std::size_t last = at(damaged > 0 ? damaged - 2 : frames - 1);
    return testing_support::write_file(argv[1], file) &&
                   testing_support::write_file(argv[2], rgb_of(pictures[last], palettes[last]))
               ? 0
               : 1;
}
