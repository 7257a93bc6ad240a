// Which way of drawing a terminal gets, and at what size: the choice behind the mode query
// where no window can be shown.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/terminal/terminallayout.h"

namespace {

using display::choose_layout;
using display::TerminalAnswers;
using display::TerminalDrawing;
using display::TerminalFacts;
using display::TerminalLayout;

struct Case {
    const char* name;
    TerminalFacts facts;
    std::optional<TerminalLayout> expected;
};

TerminalFacts terminal(int columns, int rows, TerminalAnswers answers = {}, int cell_width = 0, int cell_height = 0)
{
    TerminalFacts facts;
    facts.answers = answers;
    facts.columns = columns;
    facts.rows = rows;
    facts.width_pixels = columns * cell_width;
    facts.height_pixels = rows * cell_height;
    facts.utf8 = true;
    return facts;
}

TerminalFacts with_colour_variable(TerminalFacts facts)
{
    facts.colour_variable_direct = true;
    return facts;
}

TerminalFacts without_utf8(TerminalFacts facts)
{
    facts.utf8 = false;
    return facts;
}

std::string describe(const std::optional<TerminalLayout>& layout)
{
    if (!layout)
        return "none";
    const char* names[] = {"kitty", "sixel", "half-blocks"};
    return std::string(names[static_cast<int>(layout->drawing)]) + " " + std::to_string(layout->columns) + " x " +
           std::to_string(layout->rows) + " at " + std::to_string(layout->factor);
}

constexpr TerminalAnswers kKitty{.kitty = true};
constexpr TerminalAnswers kSixel{.sixel = true};
constexpr TerminalAnswers kDirect{.direct_colour = true};

TEST(TerminalLayoutTest, ChoosesTheBestExactWay)
{
    const std::vector<Case> cases = {
        // clang-format off
        // Kitty: the largest 4:3 box up to 960 x 720 pixels above the cursor's line.
        {"kitty, room for the largest box", terminal(120, 40, kKitty, 10, 20), TerminalLayout{TerminalDrawing::kKitty, 96, 36, 1}},
        {"kitty, short terminal", terminal(80, 24, kKitty, 10, 20), TerminalLayout{TerminalDrawing::kKitty, 61, 23, 1}},
        {"kitty, narrow terminal", terminal(40, 40, kKitty, 10, 20), TerminalLayout{TerminalDrawing::kKitty, 40, 15, 1}},
        {"kitty, cell size from the answers", terminal(200, 60, {.kitty = true, .cell_width = 8, .cell_height = 16}),
         TerminalLayout{TerminalDrawing::kKitty, 120, 45, 1}},
        {"kitty, cell size unknown", terminal(120, 40, kKitty), TerminalLayout{TerminalDrawing::kKitty, 96, 36, 1}},
        {"kitty, a tiny terminal", terminal(20, 5, kKitty, 10, 20), TerminalLayout{TerminalDrawing::kKitty, 11, 4, 1}},
        {"kitty, no line for the picture", terminal(80, 1, kKitty, 10, 20), std::nullopt},
        // Sixel: the largest whole factor up to 3 at which the 4:3 picture (320 f x 240 f
        // pixels) fits, only where the cell size is known.
        {"sixel, room for 3 x", terminal(130, 50, kSixel, 8, 16), TerminalLayout{TerminalDrawing::kSixel, 120, 45, 3}},
        {"sixel, 3 x only at 16:10, so 2 x", terminal(130, 45, kSixel, 8, 16), TerminalLayout{TerminalDrawing::kSixel, 80, 30, 2}},
        {"sixel, room for 2 x", terminal(100, 45, kSixel, 8, 16), TerminalLayout{TerminalDrawing::kSixel, 80, 30, 2}},
        {"sixel, room for 1 x", terminal(60, 30, kSixel, 8, 16), TerminalLayout{TerminalDrawing::kSixel, 40, 15, 1}},
        {"sixel, too short for 1 x", terminal(60, 15, kSixel, 8, 16), std::nullopt},
        {"sixel, cell size unknown", terminal(100, 45, kSixel), std::nullopt},
        {"sixel, cell size from the answers", terminal(100, 45, {.sixel = true, .cell_width = 8, .cell_height = 16}),
         TerminalLayout{TerminalDrawing::kSixel, 80, 30, 2}},
        // Absurd cell sizes are no cell size: nothing overflows, and nothing is drawn over the lines above.
        {"sixel, an absurd cell size", terminal(100, 45, {.sixel = true, .cell_width = 2147483647, .cell_height = 2147483647}),
         std::nullopt},
        {"sixel, an absurd cell size measured", terminal(2, 2, kSixel, 30000, 30000), std::nullopt},
        {"kitty, an absurd cell size", terminal(120, 40, {.kitty = true, .cell_width = 2147483647, .cell_height = 2147483647}),
         TerminalLayout{TerminalDrawing::kKitty, 96, 36, 1}},
        {"kitty, an absurd terminal", terminal(2147483647, 2147483647, kKitty), std::nullopt},
        // Half-blocks: 320 x 100 cells and the line below, direct colour, UTF-8.
        {"half-blocks", terminal(320, 101, kDirect), TerminalLayout{TerminalDrawing::kHalfBlocks, 320, 100, 1}},
        {"half-blocks, colour from COLORTERM", with_colour_variable(terminal(330, 110)),
         TerminalLayout{TerminalDrawing::kHalfBlocks, 320, 100, 1}},
        {"half-blocks, no line below", terminal(320, 100, kDirect), std::nullopt},
        {"half-blocks, one column short", terminal(319, 200, kDirect), std::nullopt},
        {"half-blocks, no direct colour", terminal(330, 110), std::nullopt},
        {"half-blocks, not UTF-8", without_utf8(terminal(330, 110, kDirect)), std::nullopt},
        // In order of preference, each falling back to the next.
        {"kitty before sixel", terminal(120, 40, {.kitty = true, .sixel = true}, 10, 20),
         TerminalLayout{TerminalDrawing::kKitty, 96, 36, 1}},
        {"sixel before half-blocks", terminal(330, 110, {.sixel = true, .direct_colour = true}, 10, 20),
         TerminalLayout{TerminalDrawing::kSixel, 96, 36, 3}},
        {"sixel without room, then half-blocks", terminal(330, 110, {.sixel = true, .direct_colour = true}),
         TerminalLayout{TerminalDrawing::kHalfBlocks, 320, 100, 1}},
        {"a plain terminal", terminal(80, 24), std::nullopt},
        // clang-format on
    };
    for (const Case& c : cases) {
        std::optional<TerminalLayout> got = choose_layout(c.facts);
        EXPECT_EQ(describe(got), describe(c.expected)) << c.name;
    }
}

// Whatever the terminal's size, a kitty box stays within it, leaves the cursor's line free and
// keeps to 4:3 within a cell's rounding.
TEST(TerminalLayoutTest, KittyBoxesFitAndKeepTheirShape)
{
    for (int columns = 1; columns <= 300; columns += 7) {
        for (int rows = 2; rows <= 120; rows += 3) {
            std::optional<TerminalLayout> layout = choose_layout(terminal(columns, rows, kKitty, 9, 19));
            ASSERT_TRUE(layout) << columns << " x " << rows;
            EXPECT_LE(layout->columns, columns);
            EXPECT_LE(layout->rows, rows - 1);
            int width = layout->columns * 9;
            int height = layout->rows * 19;
            EXPECT_LE(height, 720);
            if (layout->columns < columns && width >= 9 * 4) {
                EXPECT_LE(std::abs(3 * width - 4 * height), 3 * 9) << columns << " x " << rows;
            }
        }
    }
}

}  // namespace
