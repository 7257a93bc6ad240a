// Small helpers that tests of the library share: pictures, palettes and files made with the
// writer, names placed in PC memory, and the state a run leaves.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "machine/cpu.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "tools/writer/fli_writer.h"

namespace testing_support {

inline writer::Picture flat_picture(std::uint8_t colour) { return writer::Picture(writer::kPixels, colour); }

// A picture with a filled square, so that consecutive pictures differ in a few lines.
inline writer::Picture square_picture(int x, int y, int size, std::uint8_t colour, std::uint8_t background = 1)
{
    writer::Picture picture(writer::kPixels, background);
    for (int row = y; row < y + size && row < writer::kHeight; ++row)
        for (int col = x; col < x + size && col < writer::kWidth; ++col)
            picture[static_cast<std::size_t>(row * writer::kWidth + col)] = colour;
    return picture;
}

// A picture of random pixels in the first `colors` colours: no shorter form than itself.
inline writer::Picture noise_picture(unsigned seed, int colors)
{
    std::mt19937 random(seed);
    writer::Picture picture(writer::kPixels);
    for (auto& p : picture)
        p = static_cast<std::uint8_t>(random() % static_cast<unsigned>(colors));
    return picture;
}

inline writer::Palette ramp_palette(int shift = 0)
{
    writer::Palette palette(writer::kPaletteBytes);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(shift)) % 64);
    return palette;
}

inline writer::Bytes concat(const std::vector<writer::Bytes>& parts)
{
    writer::Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A zero-terminated name where the program keeps its command line.
inline Far put_name(const std::string& name)
{
    Far at = machine::kCommandLine;
    for (std::size_t i = 0; i < name.size(); ++i)
        far_write8(at + static_cast<unsigned>(i), static_cast<std::uint8_t>(name[i]));
    far_write8(at + static_cast<unsigned>(name.size()), 0);
    return at;
}

inline std::vector<std::uint8_t> video_picture()
{
    auto picture = machine::current_machine().memory().picture();
    return {picture.begin(), picture.end()};
}

inline std::vector<std::uint8_t> colour_map(Far map)
{
    std::vector<std::uint8_t> bytes(768);
    far_read(map, bytes);
    return bytes;
}

}  // namespace testing_support
