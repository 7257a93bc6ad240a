/*
 * Turns a picture of colour indices into one sixel image, written whole at each call. The colours
 * in use are first given registers, then the image goes out in bands of six rows: collect_band()
 * gathers each colour's marks, and emit_band() has cut_pieces() turn them into pieces and writes
 * these from left to right. Sizes come from the constructor and not from the picture handed in, so
 * the indices must cover that width times height. The working buffers are members reused from band
 * to band, so two calls on one encoder must not overlap.
 */
#include "display/terminal/sixelencoder.h"

#include <algorithm>

#include "display/terminal/escapenumber.h"

namespace display {

namespace {

constexpr int kBandRows = 6;
constexpr char kBlank = '?';  // the sixel with no bits set
// A run of more than this many equal sixels is shorter as "!N" and the sixel.
constexpr int kLongestLiteralRun = 3;

void append_run(std::string& out, char sixel, int count)
{
    if (count > kLongestLiteralRun) {
        out += '!';
        append_number(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Equal sixels side by side, gathered into runs as they come.
class RunWriter {
public:
    explicit RunWriter(std::string& out) : out_(out) {}
    void add(char sixel, int count)
    {
        if (sixel != sixel_ && count_ > 0) {
            append_run(out_, sixel_, count_);
            count_ = 0;
        }
        sixel_ = sixel;
        count_ += count;
    }
    void flush()
    {
        if (count_ > 0)
            append_run(out_, sixel_, count_);
        count_ = 0;
    }

private:
    std::string& out_;
    char sixel_ = 0;
    int count_ = 0;
};

}  // namespace

SixelEncoder::SixelEncoder(int factor) : SixelEncoder(factor, {kPictureWidth, kPictureHeight}, kMode13hShape) {}

// A colour has at most one mark per column, so reserving the width keeps marks_ from growing
// later. first_from_ has one entry past the last column, so that a search after a piece that ends
// at the right edge has somewhere to look. Columns are kept in 16 bits, which the width must fit.
SixelEncoder::SixelEncoder(int factor, Size picture, PixelShape shape)
    : factor_(factor), picture_(picture), shape_(shape), image_(sixel_size(picture, shape, factor)),
      first_from_(static_cast<std::size_t>(picture.width) + 1)
{
    for (auto& marks : marks_)
        marks.reserve(static_cast<std::size_t>(picture.width));
    band_colours_.reserve(256);
}

void SixelEncoder::encode(const Snapshot& snapshot, std::string& out)
{
    encode_indices(snapshot.pixels.data(), rgb_colours(snapshot.dac), out);
}

void SixelEncoder::encode(const Picture& picture, std::string& out)
{
    encode_indices(picture.indices.data(), picture.colours, out);
}

// The picture's row that row `y` of the image shows: each row across / down times over, unevenly.
int SixelEncoder::source_row(int y) const
{
    // With shape 6 across to 5 down and factor 1, image rows 0 to 5 give picture rows 0, 0, 1, 2,
    // 3, 4. Rounding down keeps the result below the picture's height.
    return static_cast<int>(std::int64_t{y} * shape_.down / (std::int64_t{shape_.across} * factor_));
}

void SixelEncoder::encode_indices(const std::uint8_t* indices, const std::array<std::uint32_t, 256>& colours,
                                  std::string& out)
{
    // The literal is split because a 7 straight after \x1b would be read as another hex digit of
    // the escape; the 8 at the end is kept apart for the same reason.
    out += "\x1b"
           "7\x1bPq\"1;1;";
    append_number(out, static_cast<std::uint32_t>(image_.width));
    out += ';';
    append_number(out, static_cast<std::uint32_t>(image_.height));
    define_registers(indices, colours, out);
    for (int top = 0; top < image_.height; top += kBandRows) {
        if (top > 0)
            out += '-';
        collect_band(indices, top);
        emit_band(out);
    }
    out += "\x1b\\\x1b"
           "8";
}

void SixelEncoder::define_registers(const std::uint8_t* indices, const std::array<std::uint32_t, 256>& colours,
                                    std::string& out)
{
    std::array<bool, 256> used{};
    std::size_t count = static_cast<std::size_t>(picture_.width) * static_cast<std::size_t>(picture_.height);
    for (std::size_t i = 0; i < count; ++i)
        used[indices[i]] = true;
    int next = 0;
    for (std::size_t colour = 0; colour < used.size(); ++colour) {
        // If only indices 3 and 7 occur, they get registers 0 and 1.
        register_of_[colour] = used[colour] ? next : -1;
        if (!used[colour])
            continue;
        out += '#';
        append_number(out, next++);
        out += ";2";
        for (int shift : {16, 8, 0}) {
            out += ';';
            append_number(out, sixel_percent_of((colours[colour] >> shift) & 0xFF));
        }
    }
}

// Gathers, column by column, which of the band's six rows each colour covers.
void SixelEncoder::collect_band(const std::uint8_t* indices, int top)
{
    // Only the colours of the last band can hold marks, so clearing these empties all 256 lists.
    // The test for an empty list below relies on it to enter each colour once.
    for (int colour : band_colours_)
        marks_[static_cast<std::size_t>(colour)].clear();
    band_colours_.clear();
    const int rows = std::min(kBandRows, image_.height - top);
    const std::uint8_t* source[kBandRows];
    for (int r = 0; r < rows; ++r)
        source[r] = indices + static_cast<std::size_t>(source_row(top + r)) * static_cast<std::size_t>(picture_.width);
    // Going through columns on the outside leaves every list sorted by column, and a second row of
    // the same colour finds its mark at the back.
    for (int x = 0; x < picture_.width; ++x) {
        for (int r = 0; r < rows; ++r) {
            std::uint8_t colour = source[r][x];
            std::vector<Mark>& marks = marks_[colour];
            auto bit = static_cast<std::uint8_t>(1u << r);
            if (!marks.empty() && marks.back().column == x) {
                marks.back().bits = static_cast<std::uint8_t>(marks.back().bits | bit);
                continue;
            }
            if (marks.empty())
                band_colours_.push_back(colour);
            marks.push_back({static_cast<std::uint16_t>(x), bit});
        }
    }
}

// Marks of a colour further apart than this are cut into two pieces: a gap costs at least as
// much as the switch to another colour that could fill it.
constexpr int kLongestGapInPiece = 1;

void SixelEncoder::cut_pieces()
{
    pieces_.clear();
    std::vector<std::uint16_t>& starting = starting_;
    starting.assign(first_from_.size(), 0);
    for (int colour : band_colours_) {
        const std::vector<Mark>& marks = marks_[static_cast<std::size_t>(colour)];
        std::size_t first = 0;
        // The loop runs one step past the last mark to close the final piece. Marks at columns 4,
        // 6 and 9 give two pieces: 4 and 6 are joined over one blank, 9 stands alone.
        for (std::size_t i = 1; i <= marks.size(); ++i) {
            if (i < marks.size() && marks[i].column - marks[i - 1].column <= kLongestGapInPiece + 1)
                continue;
            pieces_.push_back({marks[first].column, static_cast<std::uint16_t>(marks[i - 1].column + 1),
                               static_cast<std::uint16_t>(colour), static_cast<std::uint16_t>(first),
                               static_cast<std::uint16_t>(i - first)});
            ++starting[marks[first].column];
            first = i;
        }
    }
    // Sorted by first column, counting: each column's pieces go after those of the columns before.
    std::size_t before = 0;
    for (std::size_t column = 0; column < first_from_.size(); ++column) {
        first_from_[column] = before;
        before += starting[column];
    }
    std::vector<Piece> sorted(pieces_.size());
    std::vector<std::size_t>& fill = fill_;
    // Placing the pieces advances these positions, so it works on a copy: next_piece() needs
    // first_from_ unchanged.
    fill = first_from_;
    for (const Piece& piece : pieces_)
        sorted[fill[piece.start]++] = piece;
    pieces_.swap(sorted);
    // The extra entry stands for "none left". It points to itself and is never marked as used,
    // which ends every search.
    unused_.resize(pieces_.size() + 1);
    for (std::size_t i = 0; i < unused_.size(); ++i)
        unused_[i] = i;
}

// The first unused piece that starts at `column` or later; pieces_.size() when there is none.
std::size_t SixelEncoder::next_piece(int column)
{
    std::size_t at = first_from_[static_cast<std::size_t>(column)];
    while (unused_[at] != at) {
        // Each step also shortens the chain it follows, so long stretches of used pieces are not
        // walked again and again.
        unused_[at] = unused_[unused_[at]];
        at = unused_[at];
    }
    return at;
}

void SixelEncoder::emit_band(std::string& out)
{
    cut_pieces();
    RunWriter runs(out);
    std::size_t left = pieces_.size();
    int column = 0;  // where the next sixel goes, in source columns
    int colour = -1;
    while (left > 0) {
        std::size_t at = next_piece(column);
        // Nothing unused starts at this column or later, but some pieces are left, so another pass
        // from column 0 is sure to find one. The colour stays selected across the return.
        if (at == pieces_.size()) {
            runs.flush();
            out += '$';
            column = 0;
            continue;
        }
        const Piece piece = pieces_[at];
        unused_[at] = at + 1;
        --left;
        if (piece.colour != colour) {
            runs.flush();
            colour = piece.colour;
            out += '#';
            append_number(out, register_of_[piece.colour]);
        }
        const Mark* marks = marks_[piece.colour].data() + piece.first;
        for (std::size_t i = 0; i < piece.count; ++i) {
            // Columns are counted in the picture's pixels and widened by the factor only here: a
            // gap of 2 at factor 3 becomes 6 blanks. Blanks set no pixels, so they leave what
            // other colours drew there.
            if (marks[i].column > column)
                runs.add(kBlank, (marks[i].column - column) * factor_);
            // Six bits added to '?' stay within '?' to '~'; bits 5, the first and third rows, give
            // 'D'.
            runs.add(static_cast<char>(kBlank + marks[i].bits), factor_);
            column = marks[i].column + 1;
        }
    }
    runs.flush();
}

}  // namespace display
