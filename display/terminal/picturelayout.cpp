#include "display/terminal/picturelayout.h"

#include <algorithm>
#include <cstdint>

#include "display/terminal/sixelencoder.h"

namespace display {

namespace {

// A kitty box no larger than this either way: a bigger one only spreads the same pixels wider.
constexpr int kLargestKittySide = 4096;
// Terminals that do not give their cell size mostly have cells twice as tall as wide.
constexpr Size kAssumedCell{10, 20};
// The largest whole factor a sixel picture is drawn at.
constexpr int kLargestSixelFactor = 8;

int divide_up(int a, int b) { return (a + b - 1) / b; }

// The picture's size where it must fit in `room`: its own, or the largest of its proportions.
Size within(Size picture, Size room)
{
    if (picture.width <= room.width && picture.height <= room.height)
        return picture;
    double factor = std::min(static_cast<double>(room.width) / picture.width,
                             static_cast<double>(room.height) / picture.height);
    return {std::clamp(static_cast<int>(picture.width * factor), 1, room.width),
            std::clamp(static_cast<int>(picture.height * factor), 1, room.height)};
}

std::optional<PictureLayout> kitty_layout(const TerminalFacts& facts, Size picture, PixelShape shape)
{
    Size cell = terminal_cell_size(facts);
    if (cell.width <= 0)
        cell = kAssumedCell;
    Size room{std::min(facts.columns * cell.width, kLargestKittySide),
              std::min((facts.rows - 1) * cell.height, kLargestKittySide)};
    if (room.width < 1 || room.height < 1)
        return std::nullopt;
    // The largest whole multiple of the picture at its shape, else fitted in.
    int multiple = largest_multiple(picture, shape, room);
    Size box = multiple > 0 ? shown_size(picture, shape, multiple) : Size{fit_shape(room, picture, shape).width,
                                                                            fit_shape(room, picture, shape).height};
    int columns = std::clamp(divide_up(box.width, cell.width), 1, facts.columns);
    int rows = std::clamp(divide_up(box.height, cell.height), 1, facts.rows - 1);
    // The pixels sent are the picture's own, or as many as the box shows where it has fewer.
    Size drawn = within(picture, {std::max(box.width, 1), std::max(box.height, 1)});
    return PictureLayout{{TerminalDrawing::kKitty, columns, rows, 1}, drawn};
}

std::optional<PictureLayout> sixel_layout(const TerminalFacts& facts, Size picture, PixelShape shape)
{
    Size cell = terminal_cell_size(facts);
    // Without the cell size nobody knows how many lines the picture covers; pixels wider than
    // tall would need their columns repeated unevenly, which this drawing does not do.
    if (cell.width <= 0 || shape.down > shape.across)
        return std::nullopt;
    Size room{facts.columns * cell.width, (facts.rows - 1) * cell.height};
    for (int factor = kLargestSixelFactor; factor >= 1; --factor) {
        Size size = sixel_size(picture, shape, factor);
        if (size.width <= room.width && size.height <= room.height)
            return PictureLayout{
                {TerminalDrawing::kSixel, divide_up(size.width, cell.width), divide_up(size.height, cell.height), factor},
                picture};
    }
    // Too large even once: reduced to what fits at once (its rows stretched by the shape).
    auto rows_room = static_cast<int>(std::int64_t{room.height} * shape.down / shape.across);
    if (room.width < 1 || rows_room < 1)
        return std::nullopt;
    Size fitted = within(picture, {room.width, rows_room});
    Size size = sixel_size(fitted, shape, 1);
    if (size.width > room.width || size.height > room.height)
        return std::nullopt;
    return PictureLayout{
        {TerminalDrawing::kSixel, divide_up(size.width, cell.width), divide_up(size.height, cell.height), 1}, fitted};
}

std::optional<PictureLayout> half_block_layout(const TerminalFacts& facts, Size picture)
{
    bool direct = facts.answers.direct_colour || facts.colour_variable_direct;
    Size room{facts.columns, 2 * (facts.rows - 1)};
    if (!direct || !facts.utf8 || room.width < 1 || room.height < 2)
        return std::nullopt;
    Size drawn = within(picture, room);
    return PictureLayout{{TerminalDrawing::kHalfBlocks, drawn.width, divide_up(drawn.height, 2), 1}, drawn};
}

}  // namespace

std::optional<PictureLayout> choose_picture_layout(const TerminalFacts& facts, Size picture, PixelShape shape)
{
    if (!terminal_size_plausible(facts) || facts.rows < 2 || facts.columns < 1)
        return std::nullopt;
    if (facts.answers.kitty) {
        if (auto layout = kitty_layout(facts, picture, shape))
            return layout;
    }
    if (facts.answers.sixel) {
        if (auto layout = sixel_layout(facts, picture, shape))
            return layout;
    }
    return half_block_layout(facts, picture);
}

}  // namespace display
