#include "tools/fliwrite/pngframe.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <png.h>

#include "tools/fliwrite/inputerror.h"
#include "tools/fliwrite/readfile.h"
#include "tools/writer/flc_writer.h"

namespace fliwrite {

namespace {

constexpr std::size_t kSignatureSize = 8;
constexpr png_uint_32 kMaxSide = 65535;  // a side is a word in the file header

// What libpng's callbacks hand back to the code that called libpng. libpng cannot return an
// error, so its error callback jumps back to the caller's setjmp with the message kept here.
struct ErrorReturn {
    std::jmp_buf jump;
    char message[200];
};

[[noreturn]] void on_error(png_structp png, png_const_charp message)
{
    auto* back = static_cast<ErrorReturn*>(png_get_error_ptr(png));
    std::snprintf(back->message, sizeof back->message, "%s", message);
    std::longjmp(back->jump, 1);
}

// Warnings (unknown chunks, odd colour profiles) do not change the indices, so they are dropped.
void on_warning(png_structp, png_const_charp) {}

class PngReader {
public:
    explicit PngReader(ErrorReturn& back)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &back, on_error, on_warning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr)
    {
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool ready() const { return info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

struct Header {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    int colours = 0;
    png_color palette[writer::kColours] = {};
};

// libpng leaves these functions by a jump when the file is damaged, so they hold no object with
// a destructor between their setjmp and the libpng calls.
bool read_header(const PngReader& reader, std::FILE* file, Checksums checksums, ErrorReturn& back, Header& header)
{
    if (setjmp(back.jump))
        return false;
    png_init_io(reader.png(), file);
    png_set_sig_bytes(reader.png(), static_cast<int>(kSignatureSize));
    // A frame needs nothing but the header, the palette and the pixels; text, profiles and the
    // like would cost memory and time (a compressed text chunk can unpack to megabytes) for
    // nothing. Transparency is still read, but only to be dropped.
    png_set_keep_unknown_chunks(reader.png(), PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (checksums == Checksums::kIgnored) {
        png_set_crc_action(reader.png(), PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(reader.png(), PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    png_read_info(reader.png(), reader.info());
    png_get_IHDR(reader.png(), reader.info(), &header.width, &header.height, &header.bit_depth, &header.color_type,
                 nullptr, nullptr, nullptr);
    png_colorp palette = nullptr;
    if (png_get_PLTE(reader.png(), reader.info(), &palette, &header.colours) != 0)
        std::memcpy(header.palette, palette, sizeof(png_color) * static_cast<std::size_t>(header.colours));
    return true;
}

bool read_rows(const PngReader& reader, ErrorReturn& back, png_bytepp rows)
{
    if (setjmp(back.jump))
        return false;
    png_set_packing(reader.png());  // one byte a pixel, whatever the bit depth
    png_set_interlace_handling(reader.png());
    png_read_update_info(reader.png(), reader.info());
    png_read_image(reader.png(), rows);
    png_read_end(reader.png(), nullptr);
    return true;
}

const char* color_type_name(int color_type)
{
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY: return "a greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "a greyscale-with-alpha";
    case PNG_COLOR_TYPE_RGB: return "an RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "an RGBA";
    default: return "a non-indexed";
    }
}

void check_header(const std::string& path, const Header& header)
{
    if (header.color_type != PNG_COLOR_TYPE_PALETTE) {
        throw InputError(path, std::string("is ") + color_type_name(header.color_type) +
                                   " PNG, but a frame must be an indexed-colour (palette) PNG");
    }
    std::string size = std::to_string(header.width) + "x" + std::to_string(header.height);
    if (header.width > kMaxSide || header.height > kMaxSide)
        throw InputError(path, "is " + size + " pixels, but a frame is at most 65535 pixels a side");
    if (std::uint64_t{header.width} * header.height > writer::kMaxFlcPixels) {
        throw InputError(path, "is " + size + " pixels, more than the 67108864 (2^26) that a frame may have");
    }
}

writer::Palette palette_of(const Header& header)
{
    writer::Palette palette(writer::kPaletteBytes, 0);
    for (int i = 0; i < header.colours; ++i) {
        auto at = static_cast<std::size_t>(3 * i);
        palette[at] = header.palette[i].red;
        palette[at + 1] = header.palette[i].green;
        palette[at + 2] = header.palette[i].blue;
    }
    return palette;
}

// A PNG whose pixels name colours its palette lacks is damaged; guessing a colour for them would
// hide that.
void check_indices(const std::string& path, const writer::Picture& picture, std::size_t width, int colours)
{
    for (std::size_t i = 0; i < picture.size(); ++i) {
        if (picture[i] < colours)
            continue;
        auto x = std::to_string(i % width), y = std::to_string(i / width);
        throw InputError(path, "pixel (" + x + ", " + y + ") is colour " + std::to_string(picture[i]) +
                                   ", but the palette has only " + std::to_string(colours) + " colours");
    }
}

void check_signature(std::FILE* file, const std::string& name)
{
    png_byte signature[kSignatureSize] = {};
    std::size_t got = std::fread(signature, 1, kSignatureSize, file);
    if (got != kSignatureSize || png_sig_cmp(signature, 0, kSignatureSize) != 0)
        throw InputError(name, "is not a PNG file");
}

}  // namespace

IndexedFrame read_png_frame(const std::string& path)
{
    return read_png_frame(open_input(path).get(), path, Checksums::kChecked);
}

IndexedFrame read_png_frame(std::FILE* file, const std::string& name, Checksums checksums)
{
    check_signature(file, name);
    ErrorReturn back{};
    PngReader reader(back);
    if (!reader.ready())
        throw InputError(name, "out of memory");
    Header header;
    if (!read_header(reader, file, checksums, back, header))
        throw InputError(name, std::string("damaged PNG: ") + back.message);
    check_header(name, header);

    writer::PictureSize size{static_cast<int>(header.width), static_cast<int>(header.height)};
    writer::Picture picture(size.pixels());
    std::vector<png_bytep> rows;
    for (std::size_t y = 0; y < header.height; ++y)
        rows.push_back(picture.data() + y * header.width);
    if (!read_rows(reader, back, rows.data()))
        throw InputError(name, std::string("damaged PNG: ") + back.message);
    check_indices(name, picture, header.width, header.colours);
    return {size, std::move(picture), palette_of(header)};
}

writer::Palette six_bit_palette(const writer::Palette& palette)
{
    writer::Palette six(palette.size());
    std::transform(palette.begin(), palette.end(), six.begin(), six_bits);
    return six;
}

}  // namespace fliwrite
