/*
 * Both encode overloads turn pixels into cells_, two lines to a row, and encode_cells writes them
 * as text. encode_row compares cells_ with shown_ to find what changed, draw picks the character,
 * and set_colours writes only colours that differ from those the terminal has. The output relies
 * on the cursor standing at the picture's top left, where the end of the frame before put it, and
 * on each encoded frame really being sent.
 */
#include "display/terminal/halfblockencoder.h"

#include <array>

#include "display/terminal/escapenumber.h"

namespace display {

namespace {

constexpr int kRows = 100;
// Not a colour: what the foreground and background are taken to be at the start of a frame.
constexpr std::uint32_t kUnknown = 0x1000000;
constexpr char kUpperHalf[] = "\u2580";
constexpr char kLowerHalf[] = "\u2584";
constexpr char kFullBlock[] = "\u2588";
// Cells left as they are are stepped over only in runs longer than this; a shorter run costs
// less to draw again than the cursor movement does.
constexpr int kShortestSkip = 3;

// 0xFF8000 becomes 255;128;0. The top component needs no mask because only real colours, at most
// 0xFFFFFF, get here.
void append_colour(std::string& out, std::uint32_t rgb)
{
    append_number(out, rgb >> 16);
    out += ';';
    append_number(out, (rgb >> 8) & 0xFF);
    out += ';';
    append_number(out, rgb & 0xFF);
}

}  // namespace

HalfBlockEncoder::HalfBlockEncoder() : HalfBlockEncoder(kPictureWidth, kPictureHeight) {}

// An odd height rounds up: 5 lines take 3 rows.
HalfBlockEncoder::HalfBlockEncoder(int width, int height)
    : width_(width), rows_((height + 1) / 2), cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(rows_)),
      shown_(cells_.size())
{
}

// The cells are indexed by the PC screen's constants, so the encoder must have been made for 320 x
// 200.
void HalfBlockEncoder::encode(const Snapshot& snapshot, std::string& out)
{
    std::array<std::uint32_t, 256> colours = rgb_colours(snapshot.dac);
    for (std::size_t row = 0; row < kRows; ++row) {
        const std::uint8_t* upper = snapshot.pixels.data() + 2 * row * kPictureWidth;
        const std::uint8_t* lower = upper + kPictureWidth;
        for (std::size_t x = 0; x < kPictureWidth; ++x)
            cells_[row * kPictureWidth + x] = {colours[upper[x]], colours[lower[x]]};
    }
    encode_cells(out);
}

// The picture must have the size the encoder was made for, since rows and line starts come from
// the members.
void HalfBlockEncoder::encode(const Picture& picture, std::string& out)
{
    auto width = static_cast<std::size_t>(width_);
    for (std::size_t row = 0; row < static_cast<std::size_t>(rows_); ++row) {
        const std::uint8_t* upper = picture.indices.data() + 2 * row * width;
        // The last row of an odd height has no line below it, and reading one would run past the
        // indices.
        bool has_lower = 2 * row + 1 < static_cast<std::size_t>(picture.height);
        for (std::size_t x = 0; x < width; ++x)
            cells_[row * width + x] = {picture.colours[upper[x]], has_lower ? picture.colours[upper[width + x]] : 0};
    }
    encode_cells(out);
}

void HalfBlockEncoder::encode_cells(std::string& out)
{
    // The last frame may have ended with a reset, so no colour can be counted on and the first one
    // needed is written anew.
    foreground_ = kUnknown;
    background_ = kUnknown;
    for (int row = 0; row < rows_; ++row) {
        if (row > 0)
            out += "\r\n";
        encode_row(row, out);
    }
    // A frame in which nothing changed sets no colour and needs no reset.
    if (foreground_ != kUnknown || background_ != kUnknown)
        out += "\x1b[m";
    out += '\r';
    // Goes back to the top row for the next frame. A single row is left out because terminals take
    // a count of 0 as 1 and would move up.
    if (rows_ > 1) {
        out += "\x1b[";
        append_number(out, static_cast<std::uint32_t>(rows_ - 1));
        out += 'A';
    }
    // What was just written becomes the base for the next comparison; the older cells are
    // overwritten by the next encode.
    shown_.swap(cells_);
    drawn_ = true;
}

void HalfBlockEncoder::encode_row(int row, std::string& out)
{
    const auto first = static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
    int x = 0;
    while (x < width_) {
        // Before the first frame, or after forget_shown(), drawn_ is false, so no cell counts as
        // unchanged and the whole row is drawn.
        int same = 0;
        while (drawn_ && x + same < width_ &&
               cells_[first + static_cast<std::size_t>(x + same)] == shown_[first + static_cast<std::size_t>(x + same)])
            ++same;
        if (x + same == width_)
            return;  // nothing more changed in this row
        // A shorter run is not stepped over: x stays, and the loop below draws those cells again.
        if (same > kShortestSkip) {
            out += "\x1b[";
            append_number(out, static_cast<std::uint32_t>(same));
            out += 'C';
            x += same;
        }
        // Cells are drawn from the first one that changed up to the next long unchanged run.
        int end = x + 1;
        // With cells 0, 1 and 4 changed, the gap of two resets at 4; cells 5 to 8 make four
        // unchanged, end stops at 9 and goes back to 5, so 0 to 4 are drawn.
        int unchanged = 0;
        for (; end < width_ && unchanged <= kShortestSkip; ++end) {
            bool equal = drawn_ &&
                         cells_[first + static_cast<std::size_t>(end)] == shown_[first + static_cast<std::size_t>(end)];
            unchanged = equal ? unchanged + 1 : 0;
        }
        if (unchanged > kShortestSkip)
            end -= unchanged;
        for (; x < end; ++x)
            draw(cells_[first + static_cast<std::size_t>(x)], out);
    }
}

void HalfBlockEncoder::draw(const Cell& cell, std::string& out)
{
    const std::uint32_t up = cell.upper;
    const std::uint32_t down = cell.lower;
    if (up == down) {
        if (background_ == up) {
            out += ' ';
        } else if (foreground_ == up) {
            out += kFullBlock;
        } else {
            // Passing the current foreground back in means that only the background is written.
            set_colours(foreground_, up, out);
            out += ' ';
        }
        return;
    }
    // The half that keeps more of the colours already set is the cheaper one.
    int upper_keeps = (foreground_ == up) + (background_ == down);
    int lower_keeps = (foreground_ == down) + (background_ == up);
    // With red on blue set, a cell of blue over red keeps both colours as a lower half and writes
    // no sequence. A tie goes to the upper half.
    if (lower_keeps > upper_keeps) {
        set_colours(down, up, out);
        out += kLowerHalf;
    } else {
        set_colours(up, down, out);
        out += kUpperHalf;
    }
}

void HalfBlockEncoder::set_colours(std::uint32_t foreground, std::uint32_t background, std::string& out)
{
    bool new_foreground = foreground != foreground_;
    bool new_background = background != background_;
    if (!new_foreground && !new_background)
        return;
    out += "\x1b[";
    if (new_foreground) {
        out += "38;2;";
        append_colour(out, foreground);
    }
    // Both colours share one sequence, so the second needs a semicolon before it. The members must
    // then match what was written, or later cells would skip a colour they need.
    if (new_background) {
        out += new_foreground ? ";48;2;" : "48;2;";
        append_colour(out, background);
    }
    out += 'm';
    foreground_ = foreground;
    background_ = background;
}

}  // namespace display
