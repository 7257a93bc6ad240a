/*
 * Closes in on the change from outside: equal rows are dropped from the top, then from the bottom,
 * and the differing rows between them set the left and right edges. Equal pictures return early,
 * because the helpers and the search from the bottom count on a difference to stop at.
 */
#include "tools/fliexport/indexrect.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace fliexport {

namespace {

std::uint64_t word(const std::uint8_t* at)
{
    std::uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

// The first index where two rows differ, from the left; the rows do differ.
int first_difference(const std::uint8_t* a, const std::uint8_t* b, int width)
{
    int x = 0;
    // The lowest byte of a word is its first pixel: if only the third differs, 16 to 23 zero bits
    // come before the difference, which gives x + 2.
    for (; x + 8 <= width; x += 8)
        if (word(a + x) != word(b + x))
            return x + std::countr_zero(word(a + x) ^ word(b + x)) / 8;
    while (a[x] == b[x])
        ++x;
    return x;
}

// The last index where two rows differ, from the right; the rows do differ.
int last_difference(const std::uint8_t* a, const std::uint8_t* b, int width)
{
    int x = width;
    for (; x >= 8; x -= 8)
        if (word(a + x - 8) != word(b + x - 8))
            return x - 1 - std::countl_zero(word(a + x - 8) ^ word(b + x - 8)) / 8;
    do
        --x;
    while (a[x] == b[x]);
    return x;
}

}  // namespace

Rect changed_indices(const std::uint8_t* before, const std::uint8_t* after, int width, int height)
{
    auto row = [&](const std::uint8_t* picture, int y) { return picture + static_cast<std::ptrdiff_t>(y) * width; };
    auto same = [&](int y) { return std::memcmp(row(before, y), row(after, y), static_cast<std::size_t>(width)) == 0; };
    int top = 0;
    while (top < height && same(top))
        ++top;
    if (top == height)
        return {};
    int bottom = height - 1;
    // Needs no bound, since row `top` is known to differ.
    while (same(bottom))
        --bottom;
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        if (same(y))
            continue;
        left = std::min(left, first_difference(row(before, y), row(after, y), width));
        right = std::max(right, last_difference(row(before, y), row(after, y), width));
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace fliexport
