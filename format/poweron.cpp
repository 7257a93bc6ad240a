// The VGA BIOS's mode 13h palette: 16 text colours, 16 greys, nine blocks of 24 hues walking
// the colour circle, and 8 black entries at the end.
#include "format/colour.h"

namespace format {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr std::array<Rgb, 16> kTextColours = {{{0, 0, 0},
                                               {0, 0, 42},
                                               {0, 42, 0},
                                               {0, 42, 42},
                                               {42, 0, 0},
                                               {42, 0, 42},
                                               {42, 21, 0},
                                               {42, 42, 42},
                                               {21, 21, 21},
                                               {21, 21, 63},
                                               {21, 63, 21},
                                               {21, 63, 63},
                                               {63, 21, 21},
                                               {63, 21, 63},
                                               {63, 63, 21},
                                               {63, 63, 63}}};

constexpr std::array<std::uint8_t, 16> kGreys = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Nine blocks of 24 hues; each block is one brightness and saturation, given by five levels.
constexpr std::array<std::array<std::uint8_t, 5>, 9> kHueLevels = {{{0, 16, 31, 47, 63},
                                                                    {31, 39, 47, 55, 63},
                                                                    {45, 49, 54, 58, 63},
                                                                    {0, 7, 14, 21, 28},
                                                                    {14, 17, 21, 24, 28},
                                                                    {20, 22, 24, 26, 28},
                                                                    {0, 4, 8, 12, 16},
                                                                    {8, 10, 12, 14, 16},
                                                                    {11, 12, 13, 15, 16}}};

// Entry j of a block walks the colour circle: blue to magenta to red to yellow to green to cyan.
Rgb hue_entry(const std::array<std::uint8_t, 5>& L, int j)
{
    auto l = [&L](int i) { return L[static_cast<std::size_t>(i)]; };
    if (j <= 4)
        return {l(j), l(0), l(4)};
    if (j <= 7)
        return {l(4), l(0), l(8 - j)};
    if (j == 8)
        return {l(4), l(0), l(0)};
    if (j <= 12)
        return {l(4), l(j - 8), l(0)};
    if (j <= 15)
        return {l(16 - j), l(4), l(0)};
    if (j == 16)
        return {l(0), l(4), l(0)};
    if (j <= 20)
        return {l(0), l(4), l(j - 16)};
    return {l(0), l(24 - j), l(4)};
}

Colours build_power_on_colours()
{
    Colours palette{};
    auto set = [&palette](int index, Rgb rgb) {
        for (int c = 0; c < 3; ++c)
            palette[static_cast<std::size_t>(index * 3 + c)] = rgb[static_cast<std::size_t>(c)];
    };
    for (int i = 0; i < 16; ++i)
        set(i, kTextColours[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 16; ++i) {
        std::uint8_t g = kGreys[static_cast<std::size_t>(i)];
        set(16 + i, {g, g, g});
    }
    for (int block = 0; block < 9; ++block)
        for (int j = 0; j < 24; ++j)
            set(32 + block * 24 + j, hue_entry(kHueLevels[static_cast<std::size_t>(block)], j));
    // 248-255 stay black.
    return palette;
}

}  // namespace

// Built once: the table is the same for every reader, and never changes.
Colours power_on_colours()
{
    static const Colours table = build_power_on_colours();
    return table;
}

}  // namespace format
