// The window's drawing on the CPU: every picture pixel's centre shows that pixel, at every
// size a window can have, and the picture's pixels share the screen's rows and columns evenly
// (each covers the whole factor or one more), so that no row or column is shown twice as wide
// as its neighbours.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "display/window/nearestmap.h"

namespace {

using display::kPictureHeight;
using display::kPictureSize;
using display::kPictureWidth;
using display::NearestMap;

using Picture = std::array<std::uint8_t, kPictureSize>;

// Each colour stands for its own index, so the screen says which picture pixel it shows.
std::array<std::uint32_t, 256> index_colours()
{
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<std::uint32_t>(i);
    return colours;
}

// The picture with each pixel's index made by `index_of(x, y)`.
template <class F>
Picture picture_of(F index_of)
{
    Picture picture{};
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            picture[static_cast<std::size_t>(y * kPictureWidth + x)] = static_cast<std::uint8_t>(index_of(x, y));
    return picture;
}

std::vector<std::uint32_t> drawn(const NearestMap& map, const Picture& picture)
{
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(map.width() * map.height()));
    map.draw(picture, index_colours(), reinterpret_cast<std::uint8_t*>(screen.data()),
             static_cast<int>(static_cast<std::size_t>(map.width()) * sizeof(std::uint32_t)));
    return screen;
}

// The picture line that each screen line shows, along one axis: `low` and `high` are the
// screen's lines drawn from pictures whose indices are the line's low and high byte.
std::vector<int> lines_shown(const std::vector<std::uint32_t>& low, const std::vector<std::uint32_t>& high)
{
    std::vector<int> lines(low.size());
    for (std::size_t i = 0; i < low.size(); ++i)
        lines[i] = static_cast<int>(low[i] | high[i] << 8);
    return lines;
}

// Where window_test.py samples: the screen line under picture line `i`'s centre.
int centre(int i, int screen, int picture) { return (2 * i + 1) * screen / (2 * picture); }

void expect_even_and_centred(const std::vector<int>& shown, int picture)
{
    auto screen = static_cast<int>(shown.size());
    int factor = screen / picture;
    std::vector<int> covered(static_cast<std::size_t>(picture));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_GE(shown[i], 0);
        ASSERT_LT(shown[i], picture);
        ASSERT_TRUE(i == 0 || shown[i] == shown[i - 1] || shown[i] == shown[i - 1] + 1) << "screen line " << i;
        ++covered[static_cast<std::size_t>(shown[i])];
    }
    for (int i = 0; i < picture; ++i) {
        ASSERT_EQ(shown[static_cast<std::size_t>(centre(i, screen, picture))], i)
            << screen << " lines, picture line " << i;
        ASSERT_GE(covered[static_cast<std::size_t>(i)], factor) << screen << " lines, picture line " << i;
        ASSERT_LE(covered[static_cast<std::size_t>(i)], factor + 1) << screen << " lines, picture line " << i;
    }
}

TEST(NearestMap, EveryWidthShowsEveryColumnAtItsCentre)
{
    Picture low = picture_of([](int x, int) { return x & 0xFF; });
    Picture high = picture_of([](int x, int) { return x >> 8; });
    // Up to the 4:3 rectangle of a 3840 x 2160 screen, and the same for the rows.
    for (int width = kPictureWidth; width <= 2880; ++width) {
        NearestMap map(width, 1);
        expect_even_and_centred(lines_shown(drawn(map, low), drawn(map, high)), kPictureWidth);
    }
}

TEST(NearestMap, EveryHeightShowsEveryRowAtItsCentre)
{
    Picture rows = picture_of([](int, int y) { return y; });
    for (int height = kPictureHeight; height <= 2160; ++height) {
        std::vector<std::uint32_t> shown = drawn(NearestMap(1, height), rows);
        expect_even_and_centred(std::vector<int>(shown.begin(), shown.end()), kPictureHeight);
    }
}

// The whole rectangle at the window's first size, and beside it a pitch wider than the
// rectangle: a row's pixels are looked up through the colours, and nothing past a row is touched.
TEST(NearestMap, DrawsWholeRowsThroughTheColoursWithinThePitch)
{
    constexpr int kWidth = 960;
    constexpr int kHeight = 720;
    constexpr int kPitchPixels = kWidth + 7;
    Picture picture = picture_of([](int x, int y) { return (x * 7 + y * 31) & 0xFF; });
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203u);
    constexpr std::uint32_t kUntouched = 0x12345678u;
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(kPitchPixels * kHeight), kUntouched);
    NearestMap(kWidth, kHeight)
        .draw(picture, colours, reinterpret_cast<std::uint8_t*>(screen.data()),
              kPitchPixels * static_cast<int>(sizeof(std::uint32_t)));
    for (int sy = 0; sy < kHeight; ++sy) {
        int y = (2 * sy + 1) * kPictureHeight / (2 * kHeight);
        for (int sx = 0; sx < kPitchPixels; ++sx) {
            std::uint32_t got = screen[static_cast<std::size_t>(sy * kPitchPixels + sx)];
            if (sx >= kWidth) {
                ASSERT_EQ(got, kUntouched) << "past the row at (" << sx << ", " << sy << ")";
                continue;
            }
            int x = (2 * sx + 1) * kPictureWidth / (2 * kWidth);
            ASSERT_EQ(got, colours[picture[static_cast<std::size_t>(y * kPictureWidth + x)]])
                << "(" << sx << ", " << sy << ")";
        }
    }
}

}  // namespace
