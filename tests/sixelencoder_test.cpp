// Sixel images read back: every pixel in its register, every register the DAC's colour in
// percent, at each whole factor, at 4:3.
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/picture.h"
#include "display/terminal/sixelencoder.h"
#include "terminal_decode.h"

namespace {

using display::sixel_percent;
using display::SixelEncoder;
using machine::Snapshot;
using terminal_decode::read_sixel;

Snapshot noise(unsigned seed, int colours)
{
    std::mt19937 random(seed);
    Snapshot s;
    for (auto& pixel : s.pixels)
        pixel = static_cast<std::uint8_t>(random() % static_cast<unsigned>(colours));
    for (auto& component : s.dac)
        component = static_cast<std::uint8_t>(random() & 63);
    return s;
}

Snapshot stripes()
{
    Snapshot s = noise(9, 256);
    for (std::size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = static_cast<std::uint8_t>(i / 320 % 7 == 0 ? 17 : 200 + i % 320 / 64);
    return s;
}

// How many image rows each row of the picture covers, five rows of the picture at a time, over
// and over: 3.6, 2.4 and 1.2 on average, so that 320 x 200 shows at 4:3 with square pixels.
const std::map<int, std::vector<int>> kRowPatterns = {{1, {2, 1, 1, 1, 1}}, {2, {3, 2, 3, 2, 2}}, {3, {4, 4, 3, 4, 3}}};

// The row of the picture that row `y` of the image shows.
int source_row(int y, int factor)
{
    const std::vector<int>& pattern = kRowPatterns.at(factor);
    const int period = 6 * factor;
    int row = y / period * static_cast<int>(pattern.size());
    int rest = y % period;
    for (int height : pattern) {
        if (rest < height)
            return row;
        rest -= height;
        ++row;
    }
    return row;
}

struct Case {
    const char* name;
    Snapshot snapshot;
    int factor;
};

TEST(SixelEncoderTest, ImagesReadBackExactly)
{
    Snapshot one_colour = noise(3, 1);
    const std::vector<Case> cases = {
        // clang-format off
        {"256 colours", noise(1, 256), 1},
        {"256 colours, 2 x", noise(2, 256), 2},
        {"256 colours, 3 x", noise(4, 256), 3},
        {"one colour", one_colour, 1},
        {"few colours in stripes, 2 x", stripes(), 2},
        // clang-format on
    };
    for (const Case& c : cases) {
        SixelEncoder encoder(c.factor);
        std::string out;
        encoder.encode(c.snapshot, out);
        ASSERT_TRUE(out.starts_with("\x1b"
                                    "7") &&
                    out.ends_with("\x1b"
                                  "8"))
            << c.name << ": the cursor is not kept";
        auto image = read_sixel(std::string_view(out).substr(2, out.size() - 4));
        ASSERT_EQ(image.width, 320 * c.factor) << c.name;
        ASSERT_EQ(image.height, 240 * c.factor) << c.name << ": not 4:3";
        std::set<int> used(c.snapshot.pixels.begin(), c.snapshot.pixels.end());
        EXPECT_EQ(image.registers.size(), used.size()) << c.name << ": registers for colours the picture does not use";
        int wrong = 0;
        for (int y = 0; y < image.height && wrong < 5; ++y) {
            for (int x = 0; x < image.width && wrong < 5; ++x) {
                std::size_t index =
                    c.snapshot.pixels[static_cast<std::size_t>(source_row(y, c.factor) * 320 + x / c.factor)];
                int reg = image.pixels[static_cast<std::size_t>(y * image.width + x)];
                std::array<int, 3> want{sixel_percent(c.snapshot.dac[3 * index]),
                                        sixel_percent(c.snapshot.dac[3 * index + 1]),
                                        sixel_percent(c.snapshot.dac[3 * index + 2])};
                if (reg < 0 || image.registers[reg] != want) {
                    ++wrong;
                    ADD_FAILURE() << c.name << ": pixel " << x << ", " << y << " in register " << reg;
                }
            }
        }
    }
}

// Every 6-bit component comes back from its percent to within the percent's rounding, in order.
TEST(SixelEncoderTest, PercentsRoundToNearest)
{
    int previous = -1;
    for (std::uint8_t v = 0; v < 64; ++v) {
        int percent = sixel_percent(v);
        double back = percent * 255.0 / 100.0;
        EXPECT_LE(std::abs(back - display::expand_component(v)), 255.0 / 200.0) << "component " << int{v};
        EXPECT_GT(percent, previous) << "component " << int{v};
        previous = percent;
    }
    EXPECT_EQ(sixel_percent(0), 0);
    EXPECT_EQ(sixel_percent(63), 100);
}

}  // namespace
