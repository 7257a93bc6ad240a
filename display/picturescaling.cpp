/*
 * Resizes by lookup: nearest_lines works out which picture line stands behind a device line, and
 * scaled_within uses one such list for the columns and one for the rows to copy indices, never
 * mixing colours.
 */
#include "display/picturescaling.h"

#include <algorithm>
#include <cstdint>

namespace display {

std::vector<int> nearest_lines(int shown, int picture) { return nearest_lines(shown, picture, 0, shown); }

std::vector<int> nearest_lines(int shown, int picture, int first, int count)
{
    std::vector<int> lines(static_cast<std::size_t>(count));
    // The centre, i + 1/2, is doubled to stay in whole numbers: 2 lines shown on 3 give 2/6, 6/6
    // and 10/6, so 0, 1, 1. The product needs 64 bits.
    for (int i = 0; i < count; ++i)
        lines[static_cast<std::size_t>(i)] =
            static_cast<int>((std::int64_t{2} * (first + i) + 1) * picture / (std::int64_t{2} * shown));
    return lines;
}

Picture scaled_within(const Picture& picture, Size limit)
{
    if (picture.width <= limit.width && picture.height <= limit.height)
        return picture;
    // The side that overshoots most sets the factor, so that both keep their proportion.
    double factor = std::min(static_cast<double>(limit.width) / picture.width,
                             static_cast<double>(limit.height) / picture.height);
    // A thin side can truncate to nothing: 1000 x 2 within 100 x 100 has factor 0.1 and height 0,
    // raised to 1. The limit must be at least 1 a side.
    int width = std::clamp(static_cast<int>(picture.width * factor), 1, limit.width);
    int height = std::clamp(static_cast<int>(picture.height * factor), 1, limit.height);
    std::vector<int> columns = nearest_lines(width, picture.width);
    std::vector<int> rows = nearest_lines(height, picture.height);
    Picture scaled;
    scaled.width = width;
    scaled.height = height;
    scaled.colours = picture.colours;
    scaled.shape = picture.shape;
    scaled.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    auto out = scaled.indices.begin();
    for (int row : rows) {
        const std::uint8_t* line = picture.indices.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.width);
        for (int column : columns)
            *out++ = line[column];
    }
    return scaled;
}

}  // namespace display
