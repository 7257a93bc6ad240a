#include "tools/fliexport/gifimage.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <stdexcept>

#include <gif_lib.h>

namespace fliexport {

namespace {

int code_size_of(int bits) { return std::max(2, bits); }

// Whether any of the eight bytes at `p` is not 0.
bool any_of_eight(const std::uint8_t* p)
{
    std::uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    return eight != 0;
}

constexpr std::uint64_t kOnes = 0x0101010101010101u, kLow7 = 0x7F7F7F7F7F7F7F7Fu;

// Eight flags at `out`: 1 where the bytes at `a` and `b` differ, 0 where they are equal.
void differ_by_eight(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out)
{
    std::uint64_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    std::uint64_t d = x ^ y;
    // A byte's top bit, set where any of its bits is: its low seven added to 0x7F carry into it.
    std::uint64_t flags = (((d & kLow7) + kLow7) | d) >> 7 & kOnes;
    std::memcpy(out, &flags, sizeof flags);
}

// Where the colour on the screen changes, one flag per pixel of the area.
std::vector<std::uint8_t> changes(const GifRegion& region)
{
    std::vector<std::uint8_t> changed(region.after.size());
    const GifTable &a = *region.before_table, &b = *region.after_table;
    const std::uint8_t *before = region.before.data(), *after = region.after.data();
    const std::size_t n = changed.size();
    if (&a == &b) {
        // One table for both: a pixel changed its colour where it changed its index in the
        // table (two indices of a frame may show one colour). The indices are compared first,
        // all at once, then the colours only of those that differ.
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            differ_by_eight(before + i, after + i, &changed[i]);
        for (; i < n; ++i)
            changed[i] = before[i] != after[i];
        i = 0;
        for (; i + 8 <= n; i += 8) {
            if (!any_of_eight(&changed[i]))
                continue;
            for (std::size_t j = i; j < i + 8; ++j)
                changed[j] = changed[j] && a.index[before[j]] != a.index[after[j]];
        }
        for (; i < n; ++i)
            changed[i] = changed[i] && a.index[before[i]] != a.index[after[i]];
    } else {
        for (std::size_t i = 0; i < n; ++i)
            changed[i] = a.rgb[a.index[before[i]]] != b.rgb[b.index[after[i]]];
    }
    return changed;
}

// The last byte before `end` that is not 0, from `row` on, which holds one.
const std::uint8_t* last_set(const std::uint8_t* row, const std::uint8_t* end)
{
    while (end - row >= 8 && !any_of_eight(end - 8))
        end -= 8;
    const std::uint8_t* last = end - 1;
    while (*last == 0)
        --last;
    return last;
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
        const std::uint8_t* last = last_set(first, end);
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, static_cast<int>(first - row));
        right = std::max(right, static_cast<int>(last - row));
    }
    if (bottom < 0)
        return {};
    return {area.left + left, area.top + top, right - left + 1, bottom - top + 1};
}

// Whether some, but at most one in kFewKept, of the pixels kept their colour, mostly one by one
// (in runs of 2 on average at most): a kept pixel alone among changed ones breaks a string and
// saves next to nothing. Only such frames have been seen to be smaller with none transparent.
constexpr std::size_t kFewKept = 8;
bool scattered_few(const std::vector<std::uint8_t>& free, std::size_t kept)
{
    if (kept == 0 || kept * kFewKept > free.size())
        return false;
    std::size_t runs = 0;
    for (std::size_t i = 0; i < free.size(); ++i)
        runs += free[i] != 0 && (i == 0 || free[i - 1] == 0);
    return 2 * runs >= kept;
}

}  // namespace

// A frame with a key: key pixels must be clear, so they are written transparent; others are
// drawn where their colour changed, or where the frame before was cleared, or left transparent.
GifImage encode_keyed_gif_image(const GifRegion& region, LzwEncoder& lzw, int bits)
{
    GifImage image;
    image.code_size = code_size_of(bits);
    image.dispose = region.disposed.has_value();
    const GifTable &a = region.before_table ? *region.before_table : *region.after_table, &b = *region.after_table;
    const Rect& area = region.area;
    const auto key = static_cast<std::uint8_t>(region.key);
    const Rect& cleared = region.cleared;
    auto in_cleared = [&](int x, int y) {
        return x >= cleared.left && x < cleared.left + cleared.width && y >= cleared.top &&
               y < cleared.top + cleared.height;
    };
    // 0: may be left transparent, 1: drawn, 2: must be transparent.
    std::vector<std::uint8_t> state(region.after.size());
    std::vector<std::uint8_t> drawn(region.after.size());
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            auto i = static_cast<std::size_t>(y * area.width + x);
            std::uint8_t was = region.before[i], now = region.after[i];
            if (now == key) {
                state[i] = 2;
            } else if (was == key || in_cleared(area.left + x, area.top + y) ||
                       a.rgb[a.index[was]] != b.rgb[b.index[now]]) {
                state[i] = 1;
                drawn[i] = 1;
            }
        }
    }
    if (region.disposed)
        image.rect = *region.disposed;
    else if (region.first)
        image.rect = area;
    else
        image.rect = bounds(drawn, area);
    if (image.rect.empty())
        image.rect = cleared;  // all clear where the frame before was: still a picture of its own
    if (image.rect.empty())
        return image;
    const Rect& r = image.rect;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(r.width * r.height)), free(pixels.size());
    std::bitset<256> used;
    for (int y = r.top, at = 0; y < r.top + r.height; ++y) {
        for (int x = r.left; x < r.left + r.width; ++x, ++at) {
            auto i = static_cast<std::size_t>((y - area.top) * area.width + (x - area.left));
            auto o = static_cast<std::size_t>(at);
            pixels[o] = b.index[region.after[i]];
            free[o] = state[i] == 0;
            if (state[i] == 1)
                used.set(pixels[o]);
        }
    }
    for (int i = 0; i < (1 << bits) && image.transparent < 0; ++i)
        if (!used[static_cast<std::size_t>(i)])
            image.transparent = i;
    for (std::size_t i = 0, at = 0; i < pixels.size(); ++i, ++at) {
        int y = r.top + static_cast<int>(i) / r.width, x = r.left + static_cast<int>(i) % r.width;
        if (state[static_cast<std::size_t>((y - area.top) * area.width + (x - area.left))] == 2)
            pixels[i] = static_cast<std::uint8_t>(image.transparent);
    }
    image.code = lzw.encode(pixels, free, image.code_size, image.transparent);
    return image;
}

GifImage encode_gif_image(const GifRegion& region, LzwEncoder& lzw, int bits)
{
    GifImage image;
    if (bits == 0)
        bits = region.after_table->bits;
    if (region.key >= 0)
        return encode_keyed_gif_image(region, lzw, bits);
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
    std::array<std::uint8_t, 256> used{};  // by a changed pixel
    std::size_t kept = 0;                  // pixels that kept their colour
    for (int y = r.top; y < r.top + r.height; ++y) {
        auto from = static_cast<std::size_t>((y - area.top) * area.width + (r.left - area.left));
        const std::uint8_t* after = &region.after[from];
        const std::uint8_t* change = &changed[from];
        for (int x = 0; x < r.width; ++x)
            pixel[x] = table.index[after[x]];
        int x = 0;
        for (; x + 8 <= r.width; x += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, change + x, sizeof eight);
            kept += 8 - ((eight * kOnes) >> 56);  // the eight flags, 0 or 1, summed in the top byte
            eight ^= kOnes;
            std::memcpy(is_free + x, &eight, sizeof eight);
            if (eight == kOnes)
                continue;
            for (int i = x; i < x + 8; ++i)
                if (change[i])
                    used[pixel[i]] = 1;
        }
        for (; x < r.width; ++x) {
            kept += change[x] ^ 1u;
            is_free[x] = change[x] ^ 1;
            if (change[x])
                used[pixel[x]] = 1;
        }
        pixel += r.width;
        is_free += r.width;
    }
    // The first index that no changed pixel needs; a table with more places than colours
    // always has one.
    image.transparent = -1;
    for (int i = 0; i < (1 << bits) && image.transparent < 0; ++i)
        if (!used[static_cast<std::size_t>(i)])
            image.transparent = i;
    image.code = lzw.encode(pixels, free, image.code_size, image.transparent);
    // Where few pixels kept their colour, what they break of the strings may cost more than
    // they save: the frame is tried with none transparent too, and the smaller kept.
    if (image.transparent >= 0 && scattered_few(free, kept)) {
        std::vector<std::uint8_t> opaque = lzw.encode(pixels, {}, image.code_size, -1);
        if (opaque.size() < image.code.size()) {
            image.code = std::move(opaque);
            image.transparent = -1;
        }
    }
    return image;
}

// Read by giflib from a file in memory that holds the image alone.
std::vector<std::uint8_t> read_gif_codes(const GifImage& image)
{
    const Rect& r = image.rect;
    std::vector<std::uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&](int value) {
        file.push_back(static_cast<std::uint8_t>(value));
        file.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    put16(r.width);
    put16(r.height);
    file.insert(file.end(), {0, 0, 0, 0x2C});  // no global table; the image's descriptor
    put16(0);
    put16(0);
    put16(r.width);
    put16(r.height);
    file.insert(file.end(), {0, static_cast<std::uint8_t>(image.code_size)});
    file.insert(file.end(), image.code.begin(), image.code.end());
    file.insert(file.end(), {0, 0x3B});
    struct Reader {
        const std::vector<std::uint8_t>& bytes;
        std::size_t at = 0;
    } reader{file};
    auto read = [](GifFileType* gif, GifByteType* out, int count) {
        auto& from = *static_cast<Reader*>(gif->UserData);
        auto n = std::min(static_cast<std::size_t>(count), from.bytes.size() - from.at);
        std::memcpy(out, from.bytes.data() + from.at, n);
        from.at += n;
        return static_cast<int>(n);
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read, &error);
    if (gif == nullptr)
        throw std::bad_alloc();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    bool read_back = DGifGetRecordType(gif, &type) == GIF_OK && type == IMAGE_DESC_RECORD_TYPE &&
                     DGifGetImageDesc(gif) == GIF_OK &&
                     DGifGetLine(gif, pixels.data(), static_cast<int>(pixels.size())) == GIF_OK;
    DGifCloseFile(gif, &error);
    if (!read_back)
        throw std::runtime_error("a frame's codes do not read back");
    return pixels;
}

GifImage widen_gif_image(const GifImage& image, int bits, LzwEncoder& lzw)
{
    GifImage wider = image;
    wider.code_size = code_size_of(bits);
    if (image.rect.empty() || wider.code_size == image.code_size)
        return wider;
    wider.code = lzw.encode(read_gif_codes(image), {}, wider.code_size, -1);
    return wider;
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
