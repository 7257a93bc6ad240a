#include "display/terminal/terminallayout.h"

#include <algorithm>

#include "display/picture.h"
#include "display/terminal/sixelencoder.h"

namespace display {

namespace {

// The kitty box is 4:3, as a VGA monitor shows mode 13h, and no larger than the window: a
// bigger box only blurs the same pixels over more of the screen.
constexpr int kLargestBoxHeight = kShownHeight;
// Sixel pixels are drawn as they are sent, so the picture is enlarged by a whole factor, up to
// the window's size: 960 x 720, at 4:3 (see sixelencoder.h).
constexpr int kLargestSixelFactor = kShownWidth / kPictureWidth;
static_assert(sixel_height(kLargestSixelFactor) == kShownHeight, "the largest sixel picture is the window's");
// Terminals that do not give their cell size mostly have cells twice as tall as wide.
constexpr int kAssumedCellWidth = 10;
constexpr int kAssumedCellHeight = 20;
// Cells larger than this either way are not a font's but a broken or hostile answer: the size
// counts as unknown. It also keeps every product below within an int.
constexpr int kLargestCell = 512;
// Terminals give their size in 16 bits; more is not a terminal's answer.
constexpr int kLargestCount = 65535;

struct CellSize {
    int width = 0;
    int height = 0;
    bool known() const { return width > 0 && height > 0; }
};

bool plausible_cell(CellSize cell) { return cell.known() && cell.width <= kLargestCell && cell.height <= kLargestCell; }

bool within_count(int n) { return n >= 0 && n <= kLargestCount; }

CellSize cell_size(const TerminalFacts& facts)
{
    CellSize answered{facts.answers.cell_width, facts.answers.cell_height};
    if (plausible_cell(answered))
        return answered;
    if (facts.width_pixels > 0 && facts.height_pixels > 0 && facts.columns > 0 && facts.rows > 0 &&
        within_count(facts.width_pixels) && within_count(facts.height_pixels)) {
        CellSize measured{facts.width_pixels / facts.columns, facts.height_pixels / facts.rows};
        if (plausible_cell(measured))
            return measured;
    }
    return {};
}

int divide_up(int a, int b) { return (a + b - 1) / b; }

// The rows left for the picture: all but the line for the cursor below it.
int picture_rows(const TerminalFacts& facts) { return facts.rows - 1; }

std::optional<TerminalLayout> kitty_layout(const TerminalFacts& facts)
{
    CellSize cell = cell_size(facts);
    if (!cell.known())
        cell = {kAssumedCellWidth, kAssumedCellHeight};
    int free_rows = picture_rows(facts);
    if (free_rows < 1 || facts.columns < 1)
        return std::nullopt;
    int height = std::min({kLargestBoxHeight, free_rows * cell.height, facts.columns * cell.width * 3 / 4});
    int rows = std::max(1, height / cell.height);
    int columns = (rows * cell.height * 4 + cell.width * 3 / 2) / (cell.width * 3);
    columns = std::clamp(columns, 1, facts.columns);
    return TerminalLayout{TerminalDrawing::kKitty, columns, rows, 1};
}

std::optional<TerminalLayout> sixel_layout(const TerminalFacts& facts)
{
    CellSize cell = cell_size(facts);
    if (!cell.known())
        return std::nullopt;  // without it, nobody knows how many lines the picture covers
    for (int factor = kLargestSixelFactor; factor >= 1; --factor) {
        int columns = divide_up(kPictureWidth * factor, cell.width);
        int rows = divide_up(sixel_height(factor), cell.height);
        if (columns <= facts.columns && rows <= picture_rows(facts))
            return TerminalLayout{TerminalDrawing::kSixel, columns, rows, factor};
    }
    return std::nullopt;
}

std::optional<TerminalLayout> half_block_layout(const TerminalFacts& facts)
{
    bool direct = facts.answers.direct_colour || facts.colour_variable_direct;
    constexpr int kRows = kPictureHeight / 2;
    if (!direct || !facts.utf8 || facts.columns < kPictureWidth || picture_rows(facts) < kRows)
        return std::nullopt;
    return TerminalLayout{TerminalDrawing::kHalfBlocks, kPictureWidth, kRows, 1};
}

}  // namespace

Size terminal_cell_size(const TerminalFacts& facts)
{
    CellSize cell = cell_size(facts);
    return {cell.width, cell.height};
}

bool terminal_size_plausible(const TerminalFacts& facts) { return within_count(facts.columns) && within_count(facts.rows); }

std::optional<TerminalLayout> choose_layout(const TerminalFacts& facts)
{
    if (!terminal_size_plausible(facts))
        return std::nullopt;
    if (facts.answers.kitty) {
        if (auto layout = kitty_layout(facts))
            return layout;
    }
    if (facts.answers.sixel) {
        if (auto layout = sixel_layout(facts))
            return layout;
    }
    return half_block_layout(facts);
}

}  // namespace display
