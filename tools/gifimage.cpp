#include "gifimage.h"

#include <algorithm>
#include <bitset>

namespace fliexport {

namespace {

int code_size_of(int bits) { return std::max(2, bits); }

// Where the colour on the screen changes, one flag per pixel of the area.
std::vector<std::uint8_t> changes(const GifRegion& region)
{
    std::vector<std::uint8_t> changed(region.after.size());
    const GifTable &a = *region.before_table, &b = *region.after_table;
    if (&a == &b) {
        // One table for both: a pixel changed its colour where it changed its index in the
        // table (two indices of a frame may show one colour).
        for (std::size_t i = 0; i < changed.size(); ++i)
            changed[i] = a.index[region.before[i]] != a.index[region.after[i]];
    } else {
        for (std::size_t i = 0; i < changed.size(); ++i)
            changed[i] = a.rgb[a.index[region.before[i]]] != b.rgb[b.index[region.after[i]]];
    }
    return changed;
}

// The smallest rectangle of the area that holds every change, in the picture's coordinates.
Rect bounds(const std::vector<std::uint8_t>& changed, const Rect& area)
{
    int left = area.width, right = -1, top = area.height, bottom = -1;
    for (int y = 0; y < area.height; ++y) {
        const std::uint8_t* row = &changed[static_cast<std::size_t>(y * area.width)];
        const std::uint8_t* end = row + area.width;
        const std::uint8_t* first = std::find(row, end, 1);
        if (first == end)
            continue;
        const std::uint8_t* last = end - 1;
        while (*last == 0)
            --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, static_cast<int>(first - row));
        right = std::max(right, static_cast<int>(last - row));
    }
    if (bottom < 0)
        return {};
    return {area.left + left, area.top + top, right - left + 1, bottom - top + 1};
}

// An index that no changed pixel needs, the first they leave unused; a table with more places
// than colours always has one.
int free_index(int bits, const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& free)
{
    std::bitset<256> used;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (!free[i])
            used.set(pixels[i]);
    for (int i = 0; i < (1 << bits); ++i)
        if (!used[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

}  // namespace

GifImage encode_gif_image(const GifRegion& region, LzwEncoder& lzw, int bits)
{
    GifImage image;
    if (bits == 0)
        bits = region.after_table->bits;
    image.code_size = code_size_of(bits);
    const GifTable& table = *region.after_table;
    if (region.first) {
        std::vector<std::uint8_t> pixels(region.after.size());
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = table.index[region.after[i]];
        image.rect = region.area;
        image.code = lzw.encode(pixels, {}, image.code_size, -1);
        return image;
    }
    if (region.area.empty())
        return image;
    std::vector<std::uint8_t> changed = changes(region);
    image.rect = bounds(changed, region.area);
    if (image.rect.empty())
        return image;
    const Rect &r = image.rect, &area = region.area;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(r.width * r.height)), free(pixels.size());
    std::uint8_t *pixel = pixels.data(), *is_free = free.data();
    for (int y = r.top; y < r.top + r.height; ++y) {
        auto from = static_cast<std::size_t>((y - area.top) * area.width + (r.left - area.left));
        const std::uint8_t* after = &region.after[from];
        const std::uint8_t* change = &changed[from];
        for (int x = 0; x < r.width; ++x) {
            pixel[x] = table.index[after[x]];
            is_free[x] = change[x] ^ 1;
        }
        pixel += r.width;
        is_free += r.width;
    }
    image.transparent = free_index(bits, pixels, free);
    image.code = lzw.encode(pixels, free, image.code_size, image.transparent);
    return image;
}

GifImage encode_gif_pixel(std::uint8_t pixel, int bits, LzwEncoder& lzw)
{
    GifImage image;
    image.code_size = code_size_of(bits);
    image.rect = {0, 0, 1, 1};
    image.code = lzw.encode({&pixel, 1}, {}, image.code_size, -1);
    return image;
}

}  // namespace fliexport
