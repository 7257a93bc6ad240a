/*
 * Works out the size of the scaled pictures and words the refusal when a format cannot hold them.
 */
#include "tools/fliexport/outputsize.h"

namespace fliexport {

namespace {

struct SideLimit {
    const char* format;
    std::int64_t side;
};

SideLimit side_limit(Format format)
{
    switch (format) {
    case Format::kGif: return {"a GIF", kLargestGifSide};
    case Format::kWebp: return {"a WebP", kLargestWebpSide};
    case Format::kPngFrames:
    case Format::kSheet: break;
    }
    return {"a PNG", kLargestPngSide};
}

}  // namespace

OutputSize output_size(int width, int height, const Scaling& scaling)
{
    return {scaled_width(width, scaling), scaled_height(width, height, scaling)};
}

std::string size_refusal(Format format, OutputSize size)
{
    const std::string pictures =
        "the pictures would be " + with_thousands(size.width) + " x " + with_thousands(size.height) + " pixels, ";
    SideLimit limit = side_limit(format);
    // Sides are checked first: once both are within the limit, at most 1,000,000, the product in
    // pixels() cannot overflow 64 bits.
    if (size.width > limit.side || size.height > limit.side)
        return pictures + "more than " + limit.format + " holds (" + with_thousands(limit.side) + " a side)";
    // A GIF of 65,535 x 65,535 passes the side check but stops here; a WebP within its sides never
    // does.
    if (size.pixels() > kLargestOutputPicture)
        return pictures + "more than " + with_thousands(kLargestOutputPicture) + " (2^28) a picture";
    return {};
}

std::string with_thousands(std::int64_t n)
{
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma precedes each full group of three digits left: 65535 gets one at i = 2. Without
        // i > 0, 100000 would start with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace fliexport
