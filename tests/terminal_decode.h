// Readers of what the terminal encoders write, as a terminal would take it, for their tests:
// half-block text on a grid of cells, sixel images and kitty graphics commands. Each fails the
// test on anything that a terminal would not take as meant.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "display/picture.h"

namespace terminal_decode {

constexpr int kWidth = display::kPictureWidth;
// Half of this is the default number of rows in a CellGrid, as one cell holds two pixels, one
// above the other.
constexpr int kHeight = display::kPictureHeight;

// The 24-bit colour that each pixel of a snapshot shows.
inline std::vector<std::uint32_t> colours_of(const machine::Snapshot& snapshot)
{
    std::array<std::uint32_t, 256> rgb = display::rgb_colours(snapshot.dac);
    std::vector<std::uint32_t> colours(snapshot.pixels.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = rgb[snapshot.pixels[i]];
    return colours;
}

// Splits the text at every byte that is not a digit and reads a missing number as 0: "38;2;;5"
// gives 38, 2, 0, 5, and empty text gives a single 0. The result has at least one element, which
// read_sixel relies on when it takes element 0 unchecked.
inline std::vector<int> numbers_in(std::string_view text)
{
    std::vector<int> numbers;
    int value = 0;
    bool any = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else {
            numbers.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    numbers.push_back(any ? value : 0);
    return numbers;
}

// The bytes that base64 text stands for; fails the test on anything else.
inline std::vector<std::uint8_t> from_base64(std::string_view text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes;
    // A wrong length fails the test but does not stop the decoding: the loop takes the whole
    // groups of four and leaves the rest.
    EXPECT_EQ(text.size() % 4, 0u);
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // '=' stands for zero bits in the last group only; anywhere else the lookup gives npos
            // and the test fails.
            std::size_t value = text[i + k] == '=' && i + 4 == text.size() ? 0 : alphabet.find(text[i + k]);
            EXPECT_NE(value, std::string::npos) << "not base64: " << text[i + k];
            bits = bits << 6 | static_cast<std::uint32_t>(value & 63);
        }
        for (int shift : {16, 8, 0})
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    // Each group gave three bytes, so one is taken off again for each '=' at the end: "TWE="
    // decodes to 4D 61 00 and keeps 4D 61.
    std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    bytes.resize(bytes.size() - padding);
    return bytes;
}

// A grid of cells that half-block text is drawn on (320 x 100 for the PC's screen), kept across
// frames. The cursor starts at the top-left cell of the grid and must be back there after each frame.
class CellGrid {
public:
    // The top byte is set so that this differs from black, which is 0 when built from three
    // components of a byte each.
    static constexpr std::uint32_t kDefault = 0xFF000000;  // the terminal's own colour

    CellGrid(int columns = kWidth, int rows = kHeight / 2)
        : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
    {
    }

    // Draws one frame's bytes; false (with a failure) on anything not understood.
    bool draw(std::string_view bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            if (!step(bytes, at))
                return false;
        }
        // The cursor and the colours carry over into the next draw, so a frame that left them
        // changed would shift or tint the one after it. These checks fail the test but leave the
        // return value true.
        EXPECT_EQ(row_, 0) << "the cursor is not back on the picture's first row";
        EXPECT_EQ(column_, 0) << "the cursor is not back in the first column";
        EXPECT_EQ(foreground_, kDefault) << "the colours were left set";
        EXPECT_EQ(background_, kDefault) << "the colours were left set";
        return true;
    }

    // The picture that the grid shows, one colour a pixel: two rows a row of cells.
    std::vector<std::uint32_t> picture() const
    {
        std::vector<std::uint32_t> out(static_cast<std::size_t>(columns_ * rows_ * 2), kDefault);
        for (int r = 0; r < rows_; ++r) {
            for (int x = 0; x < columns_; ++x) {
                // With 320 columns, the cell at row 1, column 5 fills pixels 645 (row 2) and 965
                // (row 3).
                const Cell& cell = cells_[static_cast<std::size_t>(r * columns_ + x)];
                out[static_cast<std::size_t>(2 * r * columns_ + x)] = cell.upper;
                out[static_cast<std::size_t>((2 * r + 1) * columns_ + x)] = cell.lower;
            }
        }
        return out;
    }

private:
    struct Cell {
        std::uint32_t upper = kDefault;
        std::uint32_t lower = kDefault;
    };

    // Takes one control sequence, line control or glyph and moves `at` past it. `at` must be
    // inside the bytes; it stays where it was when the result is false.
    bool step(std::string_view bytes, std::size_t& at)
    {
        static constexpr std::string_view kUpper = "\u2580", kLower = "\u2584", kFull = "\u2588";
        std::string_view rest = bytes.substr(at);
        if (rest.starts_with("\x1b[")) {
            std::size_t end = rest.find_first_of("ABCDm", 2);
            if (end == std::string_view::npos) {
                ADD_FAILURE() << "unfinished control sequence";
                return false;
            }
            control(rest.substr(2, end - 2), rest[end]);
            at += end + 1;
            return true;
        }
        // The two act separately: a line feed goes down a row and keeps the column.
        if (rest[0] == '\r' || rest[0] == '\n') {
            if (rest[0] == '\r')
                column_ = 0;
            else
                ++row_;
            ++at;
            return true;
        }
        // Each glyph says which halves of the cell take the foreground; the others take the
        // background, so a space paints both halves in the background colour.
        for (auto [glyph, upper_is_foreground, lower_is_foreground] :
             {std::tuple{kUpper, true, false}, std::tuple{kLower, false, true}, std::tuple{kFull, true, true},
              std::tuple{std::string_view(" "), false, false}}) {
            if (!rest.starts_with(glyph))
                continue;
            put(upper_is_foreground ? foreground_ : background_, lower_is_foreground ? foreground_ : background_);
            at += glyph.size();
            return true;
        }
        ADD_FAILURE() << "unexpected byte " << static_cast<int>(static_cast<unsigned char>(rest[0]));
        return false;
    }

    void control(std::string_view params, char final)
    {
        std::vector<int> n = numbers_in(params);
        // A missing or zero count moves by 1, so ESC[A and ESC[0A both go up one row.
        int count = n.empty() || n[0] == 0 ? 1 : n[0];
        switch (final) {
        case 'A': row_ -= count; break;
        case 'B': row_ += count; break;
        case 'C': column_ += count; break;
        case 'D': column_ -= count; break;
        case 'm': colours(n); break;
        default: break;
        }
        // Only the row is checked here. After the last cell of a row the column stands at
        // columns_, one past the grid, until a return or a move brings it back, so put checks the
        // column when it draws.
        EXPECT_GE(row_, 0) << "the cursor left the picture";
        EXPECT_LT(row_, rows_) << "the cursor left the picture";
    }

    void colours(const std::vector<int>& n)
    {
        for (std::size_t i = 0; i < n.size(); ++i) {
            // ESC[m without parameters resets too, since numbers_in gives a 0 for empty text.
            if (n[i] == 0) {
                foreground_ = background_ = kDefault;
            } else if ((n[i] == 38 || n[i] == 48) && i + 4 < n.size() && n[i + 1] == 2) {
                // 38;2;255;128;0 makes the foreground 0xFF8000.
                auto rgb = static_cast<std::uint32_t>((n[i + 2] << 16) | (n[i + 3] << 8) | n[i + 4]);
                (n[i] == 38 ? foreground_ : background_) = rgb;
                // Passes the 2 and the three components; the loop's own step passes the 38 or 48,
                // so one sequence can set both colours.
                i += 4;
            } else {
                ADD_FAILURE() << "unexpected graphic rendition " << n[i];
            }
        }
    }

    void put(std::uint32_t upper, std::uint32_t lower)
    {
        // A failed assertion leaves put alone, with nothing drawn and the cursor unmoved; step
        // still returns true and the drawing goes on.
        ASSERT_TRUE(row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_)
            << "a cell drawn outside the picture at " << column_ << ", " << row_;
        EXPECT_NE(upper, kDefault) << "a pixel in the terminal's own colour";
        EXPECT_NE(lower, kDefault) << "a pixel in the terminal's own colour";
        cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = {upper, lower};
        // There is no wrap at the end of a row: the encoder has to move the cursor to the next one
        // itself.
        ++column_;
    }

    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    int row_ = 0;
    int column_ = 0;
    std::uint32_t foreground_ = kDefault;
    std::uint32_t background_ = kDefault;
};

// A sixel image: its size, its registers' RGB in percent and each pixel's register (-1 where
// none was drawn).
struct SixelImage {
    int width = 0;
    int height = 0;
    std::map<int, std::array<int, 3>> registers;
    // Row by row from the top. These are register numbers, not colours, so a register defined
    // again changes the colour of the pixels already drawn with it.
    std::vector<int> pixels;
};

// Reads the raster attributes for the size, then walks the data with a current column, band and
// register. A wrong introducer or a pixel drawn twice fails the test and reading goes on; a sixel
// outside the image or an unknown byte ends it with what was drawn so far.
inline SixelImage read_sixel(std::string_view data)
{
    SixelImage image;
    EXPECT_TRUE(data.starts_with("\x1bPq\"")) << "no sixel introducer with raster attributes";
    EXPECT_TRUE(data.ends_with("\x1b\\")) << "no string terminator";
    // Takes off the four bytes of the introducer and the two of the terminator, which leaves the
    // raster numbers in front.
    data = data.substr(4, data.size() - 6);
    std::size_t end = data.find_first_not_of("0123456789;");
    std::vector<int> raster = numbers_in(data.substr(0, end));
    EXPECT_EQ(raster.size(), 4u);
    if (raster.size() != 4)
        return image;
    EXPECT_EQ(raster[0], 1) << "pixels not square";
    EXPECT_EQ(raster[1], 1) << "pixels not square";
    image.width = raster[2];
    image.height = raster[3];
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), -1);
    int x = 0, band = 0, colour = 0;
    for (std::size_t at = end; at < data.size();) {
        char c = data[at];
        if (c == '#') {
            std::size_t stop = data.find_first_not_of("0123456789;", at + 1);
            std::vector<int> n = numbers_in(data.substr(at + 1, stop - at - 1));
            colour = n[0];
            // One number only selects a register; five define it and select it as well.
            if (n.size() == 5) {
                EXPECT_EQ(n[1], 2) << "register not in RGB";
                image.registers[colour] = {n[2], n[3], n[4]};
            }
            at = stop;
            continue;
        }
        // A repeat such as !10~ draws the sixel after the number ten times, moving one column each
        // time.
        int count = 1;
        if (c == '!') {
            std::size_t stop = data.find_first_not_of("0123456789", at + 1);
            count = numbers_in(data.substr(at + 1, stop - at - 1))[0];
            at = stop;
            c = data[at];
        }
        ++at;
        // Goes back to the first column of the same band, so that another register can fill pixels
        // the earlier ones left.
        if (c == '$') {
            x = 0;
        } else if (c == '-') {
            x = 0;
            ++band;
        } else if (c >= '?' && c <= '~') {
            EXPECT_TRUE(image.registers.count(colour)) << "register " << colour << " used before it was defined";
            for (int i = 0; i < count; ++i, ++x) {
                for (int bit = 0; bit < 6; ++bit) {
                    // The value above '?' has one bit a pixel, the lowest at the top: '@' is 1 and
                    // draws the top pixel only, '~' is 63 and draws all six. '?' draws nothing but
                    // still moves on a column.
                    if (((c - '?') >> bit & 1) == 0)
                        continue;
                    // A band is six rows high, so in an image of 200 rows band 33 starts at row
                    // 198 and only its lowest two bits may be set.
                    int y = band * 6 + bit;
                    if (x >= image.width || y >= image.height) {
                        ADD_FAILURE() << "a sixel outside the image at " << x << ", " << y;
                        return image;
                    }
                    int& pixel = image.pixels[static_cast<std::size_t>(y * image.width + x)];
                    EXPECT_EQ(pixel, -1) << "pixel " << x << ", " << y << " drawn twice";
                    pixel = colour;
                }
            }
        } else {
            ADD_FAILURE() << "unexpected sixel byte " << static_cast<int>(c);
            return image;
        }
    }
    return image;
}

}  // namespace terminal_decode
