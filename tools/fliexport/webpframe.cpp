/*
 * Turns the before and after pixels of a region into a still WebP and the place where it is drawn.
 * A first frame is encoded whole; a later one is cut to the bounding box of its differences, or
 * left without bytes when there are none. That box is encoded either as it looks now, to replace
 * what is there, or with unchanged pixels zeroed, to be blended. Both ways end in one helper that
 * runs libwebp into memory and throws when it fails.
 */
#include "tools/fliexport/webpframe.h"

#include <stdexcept>

namespace fliexport {

namespace {

// Ties libwebp's pixel memory to a scope, so it is freed when encode throws too. Copying is barred
// because two copies would free the same buffers.
struct Picture {
    WebPPicture picture;
    Picture() { WebPPictureInit(&picture); }
    ~Picture() { WebPPictureFree(&picture); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

const char* reason(WebPEncodingError error)
{
    return error == VP8_ENC_ERROR_OUT_OF_MEMORY || error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY
               ? "out of memory"
               : "libwebp could not encode a frame";
}

// `argb` is width x height pixels, rows from the top.
std::vector<std::uint8_t> encode(const std::uint32_t* argb, int width, int height, const WebPConfig& config)
{
    Picture p;
    // Must be set before WebPPictureAlloc, which goes by it to allocate ARGB rather than YUV
    // planes.
    p.picture.use_argb = 1;
    p.picture.width = width;
    p.picture.height = height;
    if (!WebPPictureAlloc(&p.picture))
        throw std::runtime_error("out of memory");
    // Copied pixel by pixel because argb_stride, libwebp's row length, may be greater than the
    // width.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.picture.argb[y * p.picture.argb_stride + x] = argb[y * width + x];
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    p.picture.writer = WebPMemoryWrite;
    p.picture.custom_ptr = &writer;
    bool ok = WebPEncode(&config, &p.picture) != 0;
    std::vector<std::uint8_t> bytes(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    // Tested only after the writer is cleared, so a failed encode releases its buffer as well.
    if (!ok)
        throw std::runtime_error(reason(p.picture.error_code));
    return bytes;
}

// The limits start inverted, so the first difference sets all four; with none, bottom stays -1.
// For an area at left 5, top 3 with changes in columns 2 to 4 of row 1, x0 is 7 & ~1 = 6 and the
// width 5 + 4 + 1 - 6 = 4; y0 is 4 and the height 1.
Rect bounds(const WebpRegion& region)
{
    const Rect& a = region.area;
    int left = a.width, right = -1, top = a.height, bottom = -1;
    for (int y = 0; y < a.height; ++y) {
        auto row = static_cast<std::size_t>(y * a.width);
        for (int x = 0; x < a.width; ++x) {
            if (region.before[row + static_cast<std::size_t>(x)] == region.after[row + static_cast<std::size_t>(x)])
                continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    if (bottom < 0)
        return {};
    // Frames start at even coordinates.
    int x0 = (a.left + left) & ~1, y0 = (a.top + top) & ~1;
    return {x0, y0, a.left + right + 1 - x0, a.top + bottom + 1 - y0};
}

}  // namespace

WebpImage encode_webp_image(const WebpRegion& region, const WebPConfig& config)
{
    WebpImage image;
    // Has to come before bounds, which indexes `before`, empty here.
    if (region.first) {
        image.rect = region.area;
        image.webp = encode(region.after.data(), region.area.width, region.area.height, config);
        return image;
    }
    image.rect = bounds(region);
    if (image.rect.empty())
        return image;
    const Rect &r = image.rect, &a = region.area;
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(r.width * r.height), 0);
    // A clear pixel where the frame before showed one is drawn by replacing the rectangle, not
    // by blending over it: the whole rectangle then as it is.
    bool clears = false;
    // The top byte is alpha: 0xFF102030 turning into 0x00000000 sets this.
    for (std::size_t i = 0; i < region.after.size() && !clears; ++i)
        clears = (region.after[i] >> 24) == 0 && (region.before[i] >> 24) != 0;
    if (clears && r.left >= a.left && r.top >= a.top) {
        for (int y = r.top; y < r.top + r.height; ++y)
            for (int x = r.left; x < r.left + r.width; ++x)
                argb[static_cast<std::size_t>((y - r.top) * r.width + (x - r.left))] =
                    region.after[static_cast<std::size_t>((y - a.top) * a.width + (x - a.left))];
        image.webp = encode(argb.data(), r.width, r.height, config);
        return image;
    }
    // Only what changed is drawn; the rest of the rectangle is clear, and shows the frame before.
    for (int y = r.top; y < r.top + r.height; ++y) {
        for (int x = r.left; x < r.left + r.width; ++x) {
            if (x < a.left || y < a.top)
                continue;  // outside the area, on the even side of it: unchanged
            auto at = static_cast<std::size_t>((y - a.top) * a.width + (x - a.left));
            if (region.before[at] != region.after[at]) {
                argb[static_cast<std::size_t>((y - r.top) * r.width + (x - r.left))] = region.after[at];
            } else {
                image.blend = true;
            }
        }
    }
    // The loop skips the column or row added by rounding, so even when every pixel of the area
    // changed, that strip is clear and needs blending.
    if (r.left < a.left || r.top < a.top)
        image.blend = true;
    image.webp = encode(argb.data(), r.width, r.height, config);
    return image;
}

// The parameter's own address serves as a 1 x 1 picture.
WebpImage encode_webp_pixel(std::uint32_t argb, const WebPConfig& config)
{
    WebpImage image;
    image.rect = {0, 0, 1, 1};
    image.webp = encode(&argb, 1, 1, config);
    return image;
}

}  // namespace fliexport
