// The picture as a sixel image at the 4:3 shape of a VGA monitor, with the DAC as the image's
// colour registers; or any picture at its pixels' shape, with its own colours. Sixel pixels are square and drawn as sent, so each pixel becomes `factor`
// pixels across and 1.2 x `factor` rows down on average: at 3 x the rows of the picture are
// repeated 4, 4, 3, 4, 3 times over and over (3.6 a row, 960 x 720 in all), at 2 x 3, 2, 3, 2, 2
// (2.4, 640 x 480), at 1 x 2, 1, 1, 1, 1 (1.2, 320 x 240). Every pixel stays one solid colour;
// only the heights of its rows differ, by one image row at most. No colour is re-quantised, and
// only the colours that the picture uses are defined, numbered from 0 in the order of their
// indices.
//
//   ESC P q " 1 ; 1 ; W ; H        raster attributes: square pixels, W x H of them
//   # R ; 2 ; r ; g ; b            colour register R in RGB, each component in percent
//   # R  data                      the sixels of register R from where the last ones ended
//   $                              back to the start of the band
//   -                              the next band of six rows
//   ! N c                          sixel c repeated N times
//   ESC \                          string terminator (ST)
//
// Within a band, each register's sixels are cut into pieces wherever it leaves a gap, and the
// pieces of all registers are laid one after another from left to right, taking at each point
// the piece that starts nearest; only when no piece starts further on does the band go back to
// its start. A band of many colours then needs few passes and short gaps.
//
// A sixel image leaves the cursor in different places on different terminals, so the cursor is
// saved before it and restored after it (DECSC, DECRC).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/pictureshape.h"
#include "display/terminal/pictureencoder.h"

namespace display {

class SixelEncoder final : public PictureEncoder {
public:
    explicit SixelEncoder(int factor);  // for the PC's screen
    // For pictures of `picture` whose pixels have `shape`, no wider than tall (across >= down):
    // each pixel `factor` pixels across and factor x across / down down on average.
    SixelEncoder(int factor, Size picture, PixelShape shape);
    void encode(const Snapshot& snapshot, std::string& out) override;
    void encode(const Picture& picture, std::string& out) override;

private:
    // Where one colour's sixels are not blank within a band: source column and the six bits.
    struct Mark {
        std::uint16_t column;
        std::uint8_t bits;
    };
    // Marks of one colour without a gap between them: columns [start, end).
    struct Piece {
        std::uint16_t start;
        std::uint16_t end;
        std::uint16_t colour;
        std::uint16_t first;  // its marks in marks_[colour]
        std::uint16_t count;
    };

    void encode_indices(const std::uint8_t* indices, const std::array<std::uint32_t, 256>& colours, std::string& out);
    void define_registers(const std::uint8_t* indices, const std::array<std::uint32_t, 256>& colours, std::string& out);
    void collect_band(const std::uint8_t* indices, int top);
    int source_row(int y) const;
    void cut_pieces();
    void emit_band(std::string& out);
    std::size_t next_piece(int column);

    int factor_;
    Size picture_;
    PixelShape shape_;
    Size image_;  // the sixel image's size
    std::array<int, 256> register_of_{};  // -1 where the picture does not use the colour
    std::array<std::vector<Mark>, 256> marks_;
    std::vector<int> band_colours_;    // the colours with marks in the band being built
    std::vector<Piece> pieces_;        // the band's pieces, by their first column
    std::vector<std::size_t> unused_;  // for each piece, the first unused one from it on (or pieces_.size())
    std::vector<std::uint16_t> starting_;  // cut_pieces()'s, kept to spare an allocation a band
    std::vector<std::size_t> fill_;
    std::vector<std::size_t> first_from_;  // for each column (and one past the last), the first piece that starts there or later
};

// The rows of the image at `factor`: 6/5 of the picture's, so that 320 x 200 shows as 4:3.
constexpr int sixel_height(int factor) { return kPictureHeight * factor * 6 / 5; }
// The picture's row that row `y` of the image shows.
constexpr int sixel_source_row(int y, int factor) { return y * 5 / (6 * factor); }

// The size of the sixel image of a picture of `picture` with pixels of `shape` at `factor`.
constexpr Size sixel_size(Size picture, PixelShape shape, int factor)
{
    return {picture.width * factor,
            static_cast<int>(std::int64_t{picture.height} * factor * shape.across / shape.down)};
}

// The percent that a sixel colour register holds for an 8-bit component, rounded to nearest.
constexpr int sixel_percent_of(std::uint32_t component) { return static_cast<int>((component * 100 + 127) / 255); }
// The same for a 6-bit DAC component.
constexpr int sixel_percent(std::uint8_t component) { return sixel_percent_of(expand_component(component)); }

}  // namespace display
