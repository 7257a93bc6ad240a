/*
 * Expands indexed frames to true colour and refuses picture sizes that a frame cannot have.
 */
#include "tools/frames/frame.h"

#include "tools/frames/inputerror.h"
#include "tools/writer/flc_writer.h"

namespace frames {

std::vector<std::uint8_t> rgba_of(const Frame& frame)
{
    if (!frame.indexed())
        return frame.rgba;
    std::vector<std::uint8_t> rgba(frame.picture.size() * 4);
    // Each index is used unchecked, so the palette must reach 3 bytes past 3 times the largest
    // index in the picture.
    for (std::size_t i = 0; i < frame.picture.size(); ++i) {
        std::size_t colour = 3 * std::size_t{frame.picture[i]};
        rgba[4 * i] = frame.palette[colour];
        rgba[4 * i + 1] = frame.palette[colour + 1];
        rgba[4 * i + 2] = frame.palette[colour + 2];
        rgba[4 * i + 3] = 255;
    }
    return rgba;
}

void check_picture_size(const std::string& path, std::uint64_t width, std::uint64_t height)
{
    constexpr std::uint64_t kMaxSide = 65535;  // a side is a word in an FLC file's header
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0)
        throw InputError(path, "is " + size + " pixels, but a frame has at least one pixel a side");
    // Tested before the product below, so that the multiplication cannot wrap: two sides of at
    // most 65535 stay under 2^32. By the limit in the message, 65535x1024 passes and 65535x1025 is
    // refused.
    if (width > kMaxSide || height > kMaxSide)
        throw InputError(path, "is " + size + " pixels, but a frame is at most 65535 pixels a side");
    if (width * height > writer::kMaxFlcPixels)
        throw InputError(path, "is " + size + " pixels, more than the 67108864 (2^26) that a frame may have");
}

}  // namespace frames
