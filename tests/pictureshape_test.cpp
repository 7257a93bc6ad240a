// Where a picture goes on a screen: its size at a multiple and at its shape, the window it opens
// in, the box it takes at each zoom, and nearest sampling down and up.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/picture.h"
#include "display/picturescaling.h"
#include "display/pictureshape.h"

namespace {

using display::Box;
using display::PixelShape;
using display::Size;
using display::Zoom;

TEST(PictureShape, WindowOpensAtTheLargestMultipleInFourFifthsOfTheScreen)
{
    struct Case {
        const char* name;
        Size picture;
        PixelShape shape;
        Size screen;
        Size window;
    };
    const Case cases[] = {
        {"VGA at 4:3, three times", {320, 200}, {6, 5}, {1280, 1024}, {960, 720}},
        {"square, twice", {640, 480}, {1, 1}, {1600, 1200}, {1280, 960}},
        {"odd width, every column whole", {33, 17}, {1, 1}, {1280, 1024}, {1023, 527}},
        {"tall pixels", {50, 30}, {2, 1}, {1280, 1024}, {650, 780}},
        {"wide pixels", {40, 24}, {1, 3}, {1280, 1024}, {960, 192}},
        {"once, though more than four fifths", {1200, 900}, {1, 1}, {1280, 1024}, {1200, 900}},
        {"larger than the screen, fitted in", {4000, 1000}, {1, 1}, {1280, 1024}, {1280, 320}},
        {"a shape far from square, fitted in", {100, 100}, {65535, 1}, {1280, 1024}, {1, 1024}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display::window_size(c.picture, c.shape, c.screen), c.window) << c.name;
}

TEST(PictureShape, EachZoomHasItsBox)
{
    Size area{300, 200};
    Size picture{64, 40};
    PixelShape square{1, 1};
    EXPECT_EQ(display::zoomed_box({}, area, picture, square), (Box{0, 6, 300, 187}));
    EXPECT_EQ(display::zoomed_box({Zoom::Kind::kOneToOne}, area, picture, square), (Box{118, 80, 64, 40}));
    EXPECT_EQ(display::zoomed_box({Zoom::Kind::kMultiple, 4}, area, picture, square), (Box{22, 20, 256, 160}));
    // z: once, twice ... four times (five do not fit), then fitted again.
    Zoom zoom;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        zoom = display::next_zoom(zoom, area, picture, square);
        seen.push_back(zoom.kind == Zoom::Kind::kMultiple ? zoom.multiple : 0);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0}));
    // One pixel a pixel for a picture larger than the area: only the middle is visible.
    Box big = display::zoomed_box({Zoom::Kind::kOneToOne}, area, {1000, 50}, square);
    EXPECT_EQ(display::visible_part(big, area), (Box{0, 75, 300, 50}));
    EXPECT_EQ(display::visible_part({-10, -10, 5, 5}, area).width, 0);
}

// Enlarged, every picture line covers the floor or the ceiling of the factor, in order; reduced
// beyond a limit, the picture keeps its proportions and takes whole pixels of the original.
TEST(PictureScaling, NearestLinesAreSharpAndReductionKeepsProportions)
{
    for (auto [shown, picture] : {std::pair{1023, 33}, {720, 200}, {960, 320}, {7, 7}}) {
        std::vector<int> lines = display::nearest_lines(shown, picture);
        std::vector<int> covered(static_cast<std::size_t>(picture));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_TRUE(i == 0 || lines[i] == lines[i - 1] || lines[i] == lines[i - 1] + 1);
            ++covered[static_cast<std::size_t>(lines[i])];
        }
        auto [least, most] = std::minmax_element(covered.begin(), covered.end());
        EXPECT_EQ(*least, shown / picture) << shown << " for " << picture;
        EXPECT_LE(*most, (shown + picture - 1) / picture) << shown << " for " << picture;
    }
    display::Picture large;
    large.width = 20000;
    large.height = 100;
    large.indices.resize(20000 * 100);
    for (std::size_t i = 0; i < large.indices.size(); ++i)
        large.indices[i] = static_cast<std::uint8_t>(i % 20000 / 80);
    display::Picture reduced = display::scaled_within(large, {8192, 8192});
    EXPECT_EQ(reduced.width, 8192);
    EXPECT_EQ(reduced.height, 40);
    ASSERT_TRUE(display::is_showable(reduced));
    EXPECT_EQ(reduced.indices[8191], large.indices[19999]);
    EXPECT_EQ(display::scaled_within(reduced, {8192, 8192}).indices, reduced.indices) << "within the limit: as it is";
}

}  // namespace
