#include "tools/frames/pngframe.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <png.h>

#include "tools/frames/inputerror.h"
#include "tools/frames/readfile.h"
#include "tools/writer/flc_writer.h"

namespace frames {

namespace {

constexpr std::size_t kSignatureSize = 8;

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
    bool see_through = false;  // some palette entry is less than half opaque
    bool animated = false;     // an animation control chunk: the file is an animated PNG
};

// The chunk that makes a PNG an animated one; libpng reads only its first picture.
constexpr png_byte kAnimationControl[] = {'a', 'c', 'T', 'L', '\0'};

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
    png_set_keep_unknown_chunks(reader.png(), PNG_HANDLE_CHUNK_ALWAYS, kAnimationControl, 1);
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
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (header.color_type == PNG_COLOR_TYPE_PALETTE &&
        png_get_tRNS(reader.png(), reader.info(), &alpha, &alphas, nullptr) != 0) {
        for (int i = 0; i < alphas; ++i)
            header.see_through = header.see_through || alpha[i] < 128;
    }
    png_unknown_chunkp chunks = nullptr;
    int count = png_get_unknown_chunks(reader.png(), reader.info(), &chunks);
    for (int i = 0; i < count; ++i)
        header.animated = header.animated || std::memcmp(chunks[i].name, kAnimationControl, 4) == 0;
    return true;
}

// Indexed pictures come as one index a byte; every other kind as 8-bit r, g, b, a, whatever its
// depth: 16-bit samples scaled to the nearest 8-bit ones, grey made r = g = b, transparency
// (an alpha channel or a tRNS chunk) made alpha, and alpha 255 where the picture has none.
bool read_rows(const PngReader& reader, ErrorReturn& back, bool indexed, png_bytepp rows)
{
    if (setjmp(back.jump))
        return false;
    if (indexed) {
        png_set_packing(reader.png());  // one byte a pixel, whatever the bit depth
    } else {
        png_set_expand(reader.png());
        png_set_scale_16(reader.png());
        png_set_gray_to_rgb(reader.png());
        png_set_add_alpha(reader.png(), 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(reader.png());
    png_read_update_info(reader.png(), reader.info());
    png_read_image(reader.png(), rows);
    png_read_end(reader.png(), nullptr);
    return true;
}

void check_header(const std::string& path, const Header& header)
{
    if (header.animated) {
        throw InputError(path, "is an animated PNG, whose frames cannot be read here: give its frames as PNG files "
                               "of their own, or the animation as GIF or WebP");
    }
    check_picture_size(path, header.width, header.height);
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

Frame read_png_frame(const std::string& path)
{
    return read_png_frame(open_input(path).get(), path, Checksums::kChecked);
}

Frame read_png_frame(std::FILE* file, const std::string& name, Checksums checksums)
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

    Frame frame;
    frame.size = {static_cast<int>(header.width), static_cast<int>(header.height)};
    const bool indexed = header.color_type == PNG_COLOR_TYPE_PALETTE && !header.see_through;
    std::vector<std::uint8_t>& pixels = indexed ? frame.picture : frame.rgba;
    const std::size_t row_bytes = indexed ? header.width : 4 * std::size_t{header.width};
    pixels.resize(row_bytes * header.height);
    std::vector<png_bytep> rows;
    for (std::size_t y = 0; y < header.height; ++y)
        rows.push_back(pixels.data() + y * row_bytes);
    if (!read_rows(reader, back, indexed, rows.data()))
        throw InputError(name, std::string("damaged PNG: ") + back.message);
    if (indexed) {
        check_indices(name, frame.picture, header.width, header.colours);
        frame.palette = palette_of(header);
        frame.palette_colours = header.colours;
    }
    return frame;
}

writer::Palette six_bit_palette(const writer::Palette& palette)
{
    writer::Palette six(palette.size());
    std::transform(palette.begin(), palette.end(), six.begin(), six_bits);
    return six;
}

}  // namespace frames
