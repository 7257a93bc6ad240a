#include "changedrect.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace fliexport {

namespace {

// Where the colours stayed, a pixel that kept its index looks the same; one whose index changed
// usually looks different, and counting it as changed costs only a few redrawn pixels. Rows are
// compared eight pixels at a time, since most of a row between the first and last changed row
// usually stayed as it was.
struct SameIndex {
    const vumo::Frame& a;
    const vumo::Frame& b;
    const std::uint8_t* row_of(const vumo::Frame& f, int y) const { return &f.pixels[static_cast<std::size_t>(y * vumo::kWidth)]; }
    bool row(int y) const { return std::memcmp(row_of(a, y), row_of(b, y), vumo::kWidth) == 0; }
    std::uint64_t word(const std::uint8_t* at) const
    {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    }
    // The first changed column of a changed row, from the left, and the last, from the right.
    int first(int y) const
    {
        const std::uint8_t *p = row_of(a, y), *q = row_of(b, y);
        int x = 0;
        while (word(p + x) == word(q + x))
            x += 8;
        return x + std::countr_zero(word(p + x) ^ word(q + x)) / 8;
    }
    int last(int y) const
    {
        const std::uint8_t *p = row_of(a, y), *q = row_of(b, y);
        int x = vumo::kWidth - 8;
        while (word(p + x) == word(q + x))
            x -= 8;
        return x + 7 - std::countl_zero(word(p + x) ^ word(q + x)) / 8;
    }
};

// Once the colours changed, a pixel that kept its index may look different, and one that
// changed it may look the same.
struct SameColour {
    const vumo::Frame& a;
    const vumo::Frame& b;
    bool pixel(int x, int y) const
    {
        auto at = static_cast<std::size_t>(y * vumo::kWidth + x);
        return std::memcmp(&a.colours[3u * a.pixels[at]], &b.colours[3u * b.pixels[at]], 3) == 0;
    }
    bool row(int y) const { return first(y) == vumo::kWidth; }
    int first(int y) const
    {
        int x = 0;
        while (x < vumo::kWidth && pixel(x, y))
            ++x;
        return x;
    }
    int last(int y) const
    {
        int x = vumo::kWidth - 1;
        while (pixel(x, y))
            --x;
        return x;
    }
};

template <class Same>
Rect bounds(const Same& same)
{
    int top = 0;
    while (top < vumo::kHeight && same.row(top))
        ++top;
    if (top == vumo::kHeight)
        return {};
    int bottom = vumo::kHeight - 1;
    while (same.row(bottom))
        --bottom;
    int left = vumo::kWidth, right = -1;
    for (int y = top; y <= bottom; ++y) {
        if (same.row(y))
            continue;
        left = std::min(left, same.first(y));
        right = std::max(right, same.last(y));
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

Rect changed_rect(const vumo::Frame& before, const vumo::Frame& after)
{
    if (before.colours == after.colours)
        return bounds(SameIndex{before, after});
    return bounds(SameColour{before, after});
}

}  // namespace fliexport
