/*
 * Turns a PngPicture into a PNG file with libpng. write_png checks the sample count against the
 * size, kind and depth, points one row pointer at each line and opens the file; encode then makes
 * the libpng calls in the order they need. A libpng error jumps back into encode, which returns
 * false, so write_png frees the libpng structures and closes the file on both outcomes.
 */
#include "png_writer.h"

#include <csetjmp>
#include <cstdio>

#include <png.h>

namespace testing_support {

namespace {

int color_type(PngKind kind)
{
    switch (kind) {
    case PngKind::kIndexed: return PNG_COLOR_TYPE_PALETTE;
    case PngKind::kGrey: return PNG_COLOR_TYPE_GRAY;
    case PngKind::kGreyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngKind::kRgb: return PNG_COLOR_TYPE_RGB;
    case PngKind::kRgba: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    return PNG_COLOR_TYPE_PALETTE;
}

int samples_per_pixel(PngKind kind)
{
    switch (kind) {
    case PngKind::kGreyAlpha: return 2;
    case PngKind::kRgb: return 3;
    case PngKind::kRgba: return 4;
    default: return 1;
    }
}

// libpng leaves by a jump on an error, so nothing here between setjmp and the calls has a
// destructor.
bool encode(png_structp png, png_infop info, std::FILE* file, const PngPicture& picture, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 picture.bit_depth, color_type(picture.kind),
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette and its alphas have to be set before png_write_info, which writes their chunks.
    if (picture.kind == PngKind::kIndexed) {
        png_color colours[256];
        for (std::size_t i = 0; i < picture.palette.size(); ++i)
            colours[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
        png_set_PLTE(png, info, colours, static_cast<int>(picture.palette.size()));
        if (!picture.alphas.empty()) {
            png_set_tRNS(png, info, picture.alphas.data(), static_cast<int>(picture.alphas.size()), nullptr);
        }
    }
    png_write_info(png, info);
    // Samples arrive one to a byte; below a depth of 8 libpng packs them, so eight 1-bit pixels
    // become one byte.
    png_set_packing(png);
    png_set_interlace_handling(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const PngPicture& picture)
{
    std::vector<std::uint8_t> samples = picture.samples;
    std::vector<png_bytep> rows;
    // At a depth of 16 a sample takes two bytes, so 320 RGB pixels need 320 * 3 * 2 = 1920 bytes a
    // row.
    auto row_bytes = static_cast<std::size_t>(picture.width * samples_per_pixel(picture.kind) *
                                              (picture.bit_depth == 16 ? 2 : 1));
    if (samples.size() != row_bytes * static_cast<std::size_t>(picture.height))
        return false;
    for (int y = 0; y < picture.height; ++y)
        rows.push_back(samples.data() + static_cast<std::size_t>(y) * row_bytes);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = info != nullptr && encode(png, info, file, picture, rows.data());
    png_destroy_write_struct(&png, &info);
    // The close comes first so that it happens even when encoding failed; its own failure counts,
    // since buffered bytes may be lost.
    return std::fclose(file) == 0 && written;
}

}  // namespace testing_support
