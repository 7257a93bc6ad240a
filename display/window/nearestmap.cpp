#include "display/window/nearestmap.h"

#include <cstring>

namespace display {

namespace {

// The picture line or column that the centre of screen line `i` of `screen` falls in.
std::vector<int> centres(int screen, int picture)
{
    std::vector<int> lines(static_cast<std::size_t>(screen));
    for (int i = 0; i < screen; ++i)
        lines[static_cast<std::size_t>(i)] =
            static_cast<int>((std::int64_t{2} * i + 1) * picture / (std::int64_t{2} * screen));
    return lines;
}

}  // namespace

NearestMap::NearestMap(int width, int height)
    : columns_(centres(width, kPictureWidth)), rows_(centres(height, kPictureHeight))
{
}

void NearestMap::draw(const std::array<std::uint8_t, kPictureSize>& picture,
                      const std::array<std::uint32_t, 256>& colours, std::uint8_t* top_left, int pitch) const
{
    std::array<std::uint32_t, kPictureWidth> line{};
    auto bytes = columns_.size() * sizeof(std::uint32_t);
    std::uint8_t* previous = nullptr;
    int previous_row = -1;
    for (std::size_t y = 0; y < rows_.size(); ++y) {
        std::uint8_t* out = top_left + static_cast<std::ptrdiff_t>(y) * pitch;
        // A picture row covers several screen rows: the first is worked out, the others copied.
        if (rows_[y] == previous_row) {
            std::memcpy(out, previous, bytes);
            continue;
        }
        const std::uint8_t* indices = picture.data() + static_cast<std::size_t>(rows_[y]) * kPictureWidth;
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
