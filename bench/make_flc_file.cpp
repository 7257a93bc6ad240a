// Writes the FLC benchmark file: FRAMES frames of 640 x 480 of a shape moving over a noisy
// background, each frame after the first a DELTA_FLC, written as it is made.
//
//   make_flc_file OUT [FRAMES [MS]]
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tools/writer/flc_writer.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: make_flc_file OUT [FRAMES [MS]]\n", stderr);
        return 2;
    }
    int frames = argc > 2 ? std::atoi(argv[2]) : 2000;
    constexpr int kWidth = 640, kHeight = 480, kSide = 80;
    writer::FlcSettings settings;
    settings.size = {kWidth, kHeight};
    settings.speed_ms = argc > 3 ? static_cast<std::uint32_t>(std::atoi(argv[3])) : 40;
    settings.forms = {writer::PixelForm::kByteRun};
    // Entry 0 stays kByteRun and the rest become kDeltaFlc. With 2000 frames the list has 2001
    // entries, one more than the add() calls below.
    settings.forms.resize(static_cast<std::size_t>(frames) + 1, writer::PixelForm::kDeltaFlc);
    // The fixed seed gives the same background on every run.
    std::mt19937 noise(1);
    writer::Picture background(settings.size.pixels());
    for (auto& p : background)
        p = static_cast<std::uint8_t>(noise() % 64);
    writer::Palette palette(writer::kPaletteBytes);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i * 5);

    writer::FlcEncoder encoder(settings);
    std::FILE* out = std::fopen(argv[1], "wb");
    // Captures `out` by reference, so it must not be called before the null check below. A short
    // write ends the program with status 1.
    auto put = [&](const writer::Bytes& bytes) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            std::perror(argv[1]);
            std::exit(1);
        }
    };
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // The header needs the final size, so zeros hold its place until the end. They go through put,
    // not counted, because `size` already includes them.
    std::uint64_t size = static_cast<std::uint64_t>(encoder.header_size());
    put(writer::Bytes(size, 0));
    auto counted = [&](const writer::Bytes& bytes) {
        put(bytes);
        size += bytes.size();
    };
    counted(encoder.lead());
    for (int i = 0; i < frames; ++i) {
        writer::Picture picture = background;
        // Wrapping at 560 and 400 keeps the square inside the picture: frame 187 has x = 561 % 560
        // = 1 and y = 374.
        int x = (i * 3) % (kWidth - kSide), y = (i * 2) % (kHeight - kSide);
        // Colours 200 to 249 never equal the background's 0 to 63.
        for (int row = y; row < y + kSide; ++row)
            for (int col = x; col < x + kSide; ++col)
                picture[static_cast<std::size_t>(row * kWidth + col)] = static_cast<std::uint8_t>(200 + i % 50);
        counted(encoder.add(std::move(picture), palette));
    }
    // Counted before the header is made, so that `size` covers the ring frame too.
    counted(encoder.ring());
    std::fseek(out, 0, SEEK_SET);
    put(encoder.file_header(size));
    std::fclose(out);
    return 0;
}
