#include "tools/fliexport/pngexport.h"

#include <algorithm>
#include <array>

#include <png.h>

namespace fliexport {

namespace {

void write_png(const vumo::Frame& frame, int key, toolsupport::OutputFile& file)
{
    // With a key, the colour map carries alpha: the key's entry clear, every other opaque.
    std::array<std::uint8_t, 4 * vumo::kColours> rgba{};
    for (std::size_t i = 0; i < vumo::kColours; ++i) {
        std::copy_n(&frame.colours[3 * i], 3, &rgba[4 * i]);
        rgba[4 * i + 3] = static_cast<int>(i) == key ? 0 : 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = key >= 0 ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = vumo::kColours;
    if (!png_image_write_to_stdio(&image, file.stream(), 0, frame.pixels.data(), frame.width,
                                  key >= 0 ? static_cast<const void*>(rgba.data()) : frame.colours.data())) {
        std::string why = image.message;
        png_image_free(&image);
        // A write that failed has the system's reason, which says more than libpng's.
        file.close();
        throw toolsupport::OutputError(file.path(), why);
    }
}

}  // namespace

void PngExport::add(const vumo::Frame& frame, std::int64_t)
{
    toolsupport::OutputFile& file = files_.add(pattern_.name(frame.number));
    write_png(frame, key_, file);
    // Closed now, so that a long animation holds no more open files than one.
    file.close();
    ++written_;
}

std::uintmax_t PngExport::finish() { return files_.commit(); }

}  // namespace fliexport
