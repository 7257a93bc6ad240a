#include "pngexport.h"

#include <png.h>

namespace fliexport {

namespace {

void write_png(const vumo::Frame& frame, toolsupport::OutputFile& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = vumo::kColours;
    if (!png_image_write_to_stdio(&image, file.stream(), 0, frame.pixels.data(), frame.width, frame.colours.data())) {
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
    write_png(frame, file);
    // Closed now, so that a long animation holds no more open files than one.
    file.close();
    ++written_;
}

std::uintmax_t PngExport::finish() { return files_.commit(); }

}  // namespace fliexport
