// Feeds arbitrary bytes to what vumo-fliwrite reads, from memory: the first byte picks an
// indexed PNG frame, a raw picture or a raw palette, and the rest is the file. Each must be
// refused with an InputError that names the file, or read whole: a PNG's indices for its size
// (at most 2^26 of them) and 768 components, a raw picture's 64000 indices and a raw palette's
// 768 components of 0 to 63. libpng is told to ignore checksums here, or nearly every mutation
// would end at the first chunk's CRC.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/fliwrite/inputerror.h"
#include "tools/fliwrite/pngframe.h"
#include "tools/fliwrite/rawframe.h"
#include "tools/writer/flc_writer.h"
#include "tools/writer/fli_writer.h"

namespace {

const std::string kName = "input";

void fail(const char* what)
{
    std::fprintf(stderr, "check broken: %s\n", what);
    std::abort();
}

void check_picture(const writer::Picture& picture)
{
    if (picture.size() != static_cast<std::size_t>(writer::kPixels))
        fail("a picture that is not 64000 indices");
}

void check_palette(const writer::Palette& palette, int max_component)
{
    if (palette.size() != static_cast<std::size_t>(writer::kPaletteBytes))
        fail("a palette that is not 768 components");
    for (std::uint8_t c : palette)
        if (c > max_component)
            fail("a palette component above 63");
}

void check_png_frame(const fliwrite::IndexedFrame& frame)
{
    if (frame.size.width < 1 || frame.size.height < 1 || frame.size.width > 65535 || frame.size.height > 65535 ||
        frame.size.pixels() > writer::kMaxFlcPixels)
        fail("a frame size that no FLC file holds");
    if (frame.picture.size() != frame.size.pixels())
        fail("a picture that is not width x height indices");
    check_palette(frame.palette, 255);
}

void read_input(std::uint8_t choice, std::FILE* file)
{
    switch (choice % 3) {
    case 0: {
        check_png_frame(fliwrite::read_png_frame(file, kName, fliwrite::Checksums::kIgnored));
        break;
    }
    case 1: check_picture(fliwrite::read_raw_picture(file, kName)); break;
    default: check_palette(fliwrite::read_raw_palette(file, kName), 63); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty file is refused before anything is read; fmemopen wants at least one byte.
    if (size < 2)
        return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "r");
    if (file == nullptr)
        fail("fmemopen");
    try {
        read_input(data[0], file);
    } catch (const fliwrite::InputError& e) {
        if (std::string_view(e.what()).rfind(kName + ": ", 0) != 0)
            fail("a message that does not name the file");
    }
    std::fclose(file);
    return 0;
}
