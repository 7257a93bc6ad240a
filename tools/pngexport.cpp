#include "pngexport.h"

#include <png.h>

#include "exporterror.h"

namespace fliexport {

namespace {

void write_png(const vumo::Frame& frame, AtomicFile& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = vumo::kWidth;
    image.height = vumo::kHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = vumo::kColours;
    if (!png_image_write_to_stdio(&image, file.stream(), 0, frame.pixels.data(), vumo::kWidth, frame.colours.data())) {
        std::string why = image.message;
        png_image_free(&image);
        throw ExportError(file.path(), why);
    }
}

}  // namespace

void PngExport::add(const vumo::Frame& frame, std::int64_t)
{
    auto file = std::make_unique<AtomicFile>(pattern_.name(frame.number));
    write_png(frame, *file);
    // Closed now, so that a long animation holds no more open files than one.
    file->close();
    files_.push_back(std::move(file));
}

std::uintmax_t PngExport::finish()
{
    std::uintmax_t bytes = 0;
    for (auto& file : files_) {
        file->commit();
        bytes += file->size();
    }
    return bytes;
}

}  // namespace fliexport
