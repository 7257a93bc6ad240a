// Writes the seed corpora of the fuzz targets: whole files of every chunk kind, damaged files like
// those of the tests, and bare bodies for the decoder targets.
//
//   make_seeds DIR     (creates DIR/file, DIR/pixels, DIR/colors)
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "fli_writer.h"

namespace {

using fliwriter::Bytes;
using fliwriter::Palette;
using fliwriter::Picture;
namespace fs = std::filesystem;

void save(const fs::path& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

Bytes prefixed(std::uint8_t first, const Bytes& rest)
{
    Bytes all = {first};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

Picture square(int x, std::uint8_t colour)
{
    Picture p(fliwriter::kPixels, 3);
    for (int row = 50; row < 90; ++row)
        for (int col = x; col < x + 40; ++col)
            p[static_cast<std::size_t>(row * fliwriter::kWidth + col)] = colour;
    return p;
}

Palette palette(int shift)
{
    Palette p(fliwriter::kPaletteBytes);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(shift)) % 64);
    return p;
}

Picture noise(unsigned seed)
{
    std::mt19937 random(seed);
    Picture p(fliwriter::kPixels);
    for (auto& v : p)
        v = static_cast<std::uint8_t>(random());
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_seeds DIR\n", stderr);
        return 2;
    }
    fs::path dir = argv[1];
    for (const char* sub : {"file", "pixels", "colors"})
        fs::create_directories(dir / sub);

    // Whole files: a moving square (BRUN then LC), palette cycling (COLOR deltas), BLACK, COPY.
    std::vector<Picture> pictures = {square(10, 9), square(20, 9), square(30, 10), Picture(fliwriter::kPixels, 0), noise(1)};
    std::vector<Palette> palettes = {palette(0), palette(0), palette(3), palette(6), palette(6)};
    Bytes animation = fliwriter::animation(pictures, palettes, 1);
    for (int colors : {0, 1})
        save(dir / "file" / ("animation-" + std::to_string(colors)), prefixed(static_cast<std::uint8_t>(colors), animation));
    Bytes header = fliwriter::header(2, 0);
    auto file_of = [&](const Bytes& frame) {
        Bytes all = prefixed(1, header);
        all.insert(all.end(), frame.begin(), frame.end());
        return all;
    };
    save(dir / "file" / "empty-frame", file_of(fliwriter::empty_frame()));
    save(dir / "file" / "bad-frame-type", file_of(fliwriter::frame_raw(30, 0x1234, 1, Bytes(14, 0))));
    save(dir / "file" / "size-below-16", file_of(fliwriter::frame_raw(10, 0xF1FA, 1, Bytes(20, 0))));
    save(dir / "file" / "size-0-chunk", file_of(fliwriter::frame_raw(28, 0xF1FA, 9, Bytes{0, 0, 0, 0, 11, 0, 1, 0, 0, 1, 1, 2})));
    save(dir / "file" / "cut", Bytes(animation.begin(), animation.begin() + 400));

    // Bodies: the first byte picks the pixel decoder (0 BRUN, 1 LC, 2 COPY).
    save(dir / "pixels" / "brun", prefixed(0, fliwriter::brun_body(pictures[0])));
    save(dir / "pixels" / "brun-noise", prefixed(0, fliwriter::brun_body(noise(2))));
    if (auto lc = fliwriter::lc_body(pictures[0], pictures[1]))
        save(dir / "pixels" / "lc", prefixed(1, *lc));
    save(dir / "pixels" / "lc-edge", prefixed(1, Bytes{0xC7, 0, 2, 0, 1, 0xFF, 0x80, 0x42, 1, 0, 0x7F}));
    save(dir / "pixels" / "copy", prefixed(2, fliwriter::copy_body(pictures[2])));

    save(dir / "colors" / "full", fliwriter::color_body_full(palettes[2]));
    if (auto delta = fliwriter::color_body_delta(palettes[1], palettes[2]))
        save(dir / "colors" / "delta", *delta);
    save(dir / "colors" / "past-255", Bytes{2, 0, 0xFE, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 5});
    return 0;
}
