#include "gifimage.h"

#include <algorithm>
#include <bitset>

namespace fliexport {

namespace {

int code_size_of(const GifPicture& picture) { return std::max(2, picture.bits); }

// Where the colour on the screen changes from `before` to `after`, one flag per pixel.
std::vector<std::uint8_t> changes(const GifPicture& before, const GifPicture& after)
{
    std::vector<std::uint8_t> changed(after.pixels.size());
    if (!before.local && !after.local) {
        // One table for both: a pixel changed its colour where it changed its index.
        for (std::size_t i = 0; i < changed.size(); ++i)
            changed[i] = before.pixels[i] != after.pixels[i];
    } else {
        for (std::size_t i = 0; i < changed.size(); ++i)
            changed[i] = before.rgb[before.pixels[i]] != after.rgb[after.pixels[i]];
    }
    return changed;
}

Rect bounds(const std::vector<std::uint8_t>& changed, int width, int height)
{
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = &changed[static_cast<std::size_t>(y * width)];
        const std::uint8_t* first = std::find(row, row + width, 1);
        if (first == row + width)
            continue;
        const std::uint8_t* last = std::find(std::reverse_iterator(row + width), std::reverse_iterator(row), 1).base() - 1;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, static_cast<int>(first - row));
        right = std::max(right, static_cast<int>(last - row));
    }
    if (bottom < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// An index that no changed pixel needs: the table's spare one, else the first the changed
// pixels leave unused.
int free_index(const GifPicture& after, const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& free)
{
    if (after.spare >= 0)
        return after.spare;
    std::bitset<256> used;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (!free[i])
            used.set(pixels[i]);
    for (int i = 0; i < (1 << after.bits); ++i)
        if (!used[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

}  // namespace

GifImage encode_gif_image(const GifPicture* before, const GifPicture& after, LzwEncoder& lzw)
{
    GifImage image;
    image.code_size = code_size_of(after);
    if (before == nullptr) {
        image.rect = {0, 0, after.width, after.height};
        image.code = lzw.encode(after.pixels, {}, image.code_size, -1);
        return image;
    }
    std::vector<std::uint8_t> changed = changes(*before, after);
    image.rect = bounds(changed, after.width, after.height);
    if (image.rect.empty())
        return image;
    const Rect& r = image.rect;
    std::vector<std::uint8_t> pixels, free;
    pixels.reserve(static_cast<std::size_t>(r.width * r.height));
    free.reserve(pixels.capacity());
    for (int y = r.top; y < r.top + r.height; ++y) {
        auto from = static_cast<std::ptrdiff_t>(y * after.width + r.left);
        pixels.insert(pixels.end(), after.pixels.begin() + from, after.pixels.begin() + from + r.width);
        for (std::ptrdiff_t x = from; x < from + r.width; ++x)
            free.push_back(changed[static_cast<std::size_t>(x)] == 0);
    }
    image.transparent = free_index(after, pixels, free);
    image.code = lzw.encode(pixels, free, image.code_size, image.transparent);
    return image;
}

GifImage encode_gif_pixel(const GifPicture& shown, LzwEncoder& lzw)
{
    GifImage image;
    image.code_size = code_size_of(shown);
    image.rect = {0, 0, 1, 1};
    image.code = lzw.encode({shown.pixels.data(), 1}, {}, image.code_size, -1);
    return image;
}

}  // namespace fliexport
