#include "tools/fliexport/webpframe.h"

#include <algorithm>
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

// The smallest rectangle that holds every change, from an even corner of the area (which
// starts at one).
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
    left &= ~1;
    top &= ~1;
    return {a.left + left, a.top + top, right + 1 - left, bottom + 1 - top};
}

// Whether `other` is smaller than `bytes`, which then become it.
bool keep_smaller(std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>&& other)
{
    if (other.size() >= bytes.size())
        return false;
    bytes = std::move(other);
    return true;
}

// The rectangle's pixels of the area, each where `keep` says so, clear elsewhere.
template <class Keep>
std::vector<std::uint32_t> cut(const WebpRegion& region, const Rect& r, Keep keep)
{
    const Rect& a = region.area;
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height), 0);
    std::uint32_t* out = argb.data();
    for (int y = r.top; y < r.top + r.height; ++y, out += r.width) {
        auto from = static_cast<std::size_t>((y - a.top) * a.width + (r.left - a.left));
        for (int x = 0; x < r.width; ++x)
            if (keep(from + static_cast<std::size_t>(x)))
                out[x] = region.after[from + static_cast<std::size_t>(x)];
    }
    return argb;
}

}  // namespace

// A frame is drawn either over the one before, with what kept its colour clear, or replacing
// its rectangle, the whole rectangle as it is; the smaller of the two is kept. A clear pixel
// where the frame before showed one can only be drawn by replacing.
WebpImage encode_webp_image(const WebpRegion& region, const WebpEffort& effort)
{
    WebpImage image;
    if (region.first) {
        image.rect = region.area;
        image.webp = encode(region.after.data(), region.area.width, region.area.height, effort.quick);
        return image;
    }
    image.rect = bounds(region);
    if (image.rect.empty())
        return image;
    const Rect& r = image.rect;
    bool clears = false, kept = false;
    for (std::size_t i = 0; i < region.after.size(); ++i) {
        const bool same = region.after[i] == region.before[i];
        kept = kept || same;
        clears = clears || (!same && (region.after[i] >> 24) == 0);
    }
    std::vector<std::uint32_t> whole = cut(region, r, [](std::size_t) { return true; });
    image.webp = encode(whole.data(), r.width, r.height, effort.quick);
    if (!kept) {
        keep_smaller(image.webp, encode(whole.data(), r.width, r.height, effort.thorough));
        return image;
    }
    if (clears)
        return image;
    std::vector<std::uint32_t> changes =
        cut(region, r, [&](std::size_t i) { return region.after[i] != region.before[i]; });
    image.blend = keep_smaller(image.webp, encode(changes.data(), r.width, r.height, effort.quick));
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
