// The DAC's colours as every display shows them: 6-bit components stretched to 8 bits so that
// black stays black, full stays full, and each step is even.
#include <cstdint>

#include <gtest/gtest.h>

#include "display/picture.h"

namespace {

TEST(Picture, ComponentsStretchToEightBits)
{
    struct Case {
        std::uint8_t six, eight;
    };
    for (Case c : {Case{0, 0}, {1, 4}, {15, 60}, {16, 65}, {31, 125}, {32, 130}, {62, 251}, {63, 255}})
        EXPECT_EQ(display::expand_component(c.six), c.eight) << int{c.six};
    // The DAC keeps six bits; anything above them is not part of the colour.
    EXPECT_EQ(display::expand_component(0x40 | 5), display::expand_component(5));
}

TEST(Picture, ColoursAreRedGreenBlueFromTheHighByteDown)
{
    machine::Palette dac{};
    dac[3 * 7] = 63;
    dac[3 * 7 + 1] = 32;
    dac[3 * 7 + 2] = 1;
    dac[3 * 255 + 2] = 63;
    auto colours = display::rgb_colours(dac);
    EXPECT_EQ(colours[7], 0xFF8204u);
    EXPECT_EQ(colours[255], 0x0000FFu);
    EXPECT_EQ(colours[0], 0u);
    EXPECT_EQ(display::rgb_of(dac, 7), colours[7]);
}

}  // namespace
