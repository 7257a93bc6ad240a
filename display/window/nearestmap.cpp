/*
 * Enlarges or shrinks a paletted picture to 32-bit pixels through two tables worked out at
 * construction, one giving the picture column for each output column, the other the picture row
 * for each output row. Drawing only follows the tables, so one map serves frame after frame while
 * the sizes stay the same.
 */
#include "display/window/nearestmap.h"

#include <cstring>

#include "display/picturescaling.h"

namespace display {

NearestMap::NearestMap(int width, int height, int picture_width, int picture_height)
    : picture_width_(picture_width), picture_height_(picture_height), columns_(nearest_lines(width, picture_width)),
      rows_(nearest_lines(height, picture_height))
{
}

// The tables cover the visible span alone, starting at its offset in the whole enlargement: with
// shown.x at -100 and visible.x at 0, the first entry belongs to enlarged column 100.
NearestMap::NearestMap(Box shown, Box visible, Size picture)
    : picture_width_(picture.width), picture_height_(picture.height),
      columns_(nearest_lines(shown.width, picture.width, visible.x - shown.x, visible.width)),
      rows_(nearest_lines(shown.height, picture.height, visible.y - shown.y, visible.height))
{
}

void NearestMap::draw(const std::array<std::uint8_t, kPictureSize>& picture,
                      const std::array<std::uint32_t, 256>& colours, std::uint8_t* top_left, int pitch) const
{
    // The array's length is lost here, so the map's picture must have no more than kPictureSize
    // pixels.
    draw(picture.data(), colours, top_left, pitch);
}

void NearestMap::draw(const std::uint8_t* picture, const std::array<std::uint32_t, 256>& colours,
                      std::uint8_t* top_left, int pitch) const
{
    // A picture row's colours are looked up once, however many screen rows and columns show it.
    std::vector<std::uint32_t> line(static_cast<std::size_t>(picture_width_));
    auto bytes = columns_.size() * sizeof(std::uint32_t);
    std::uint8_t* previous = nullptr;
    // No picture row is -1, so the first output row is worked out and `previous` is not read while
    // null.
    int previous_row = -1;
    for (std::size_t y = 0; y < rows_.size(); ++y) {
        std::uint8_t* out = top_left + static_cast<std::ptrdiff_t>(y) * pitch;
        // A picture row covers several screen rows: the first is worked out, the others copied.
        if (rows_[y] == previous_row) {
            std::memcpy(out, previous, bytes);
            continue;
        }
        const std::uint8_t* indices = picture + static_cast<std::size_t>(rows_[y]) * line.size();
        for (std::size_t x = 0; x < line.size(); ++x)
            line[x] = colours[indices[x]];
        auto* pixels = reinterpret_cast<std::uint32_t*>(out);
        for (std::size_t x = 0; x < columns_.size(); ++x)
            pixels[x] = line[static_cast<std::size_t>(columns_[x])];
        previous = out;
        previous_row = rows_[y];
    }
}

}  // namespace display
