// Feeds arbitrary bytes to what vumo-fliwrite reads, from memory: the first byte picks a PNG
// frame, a raw picture, a raw palette, a GIF's or a WebP's frames, and the rest is the file.
// Each must be refused with an InputError that names the file, or read whole: a PNG's indices
// (or r, g, b, a) for its size (at most 2^26 pixels) and 768 components, a raw picture's 64000
// indices, a raw palette's 768 components of 0 to 63, and every composed GIF or WebP frame's
// r, g, b, a for the canvas's size. (FLI and FLC inputs are the decoder's, fuzzed on their own.) libpng is told to ignore checksums here, or nearly every mutation
// would end at the first chunk's CRC.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tools/fliwrite/rawframe.h"
#include "tools/frames/framesource.h"
#include "tools/frames/inputerror.h"
#include "tools/frames/pngframe.h"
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

void check_size(const frames::Frame& frame)
{
    if (frame.size.width < 1 || frame.size.height < 1 || frame.size.width > 65535 || frame.size.height > 65535 ||
        frame.size.pixels() > writer::kMaxFlcPixels)
        fail("a frame size that no FLC file holds");
}

void check_png_frame(const frames::Frame& frame)
{
    check_size(frame);
    if (frame.indexed()) {
        if (frame.picture.size() != frame.size.pixels())
            fail("a picture that is not width x height indices");
        check_palette(frame.palette, 255);
    } else if (frame.rgba.size() != 4 * frame.size.pixels() || !frame.picture.empty()) {
        fail("a true-colour picture that is not width x height pixels of 4 bytes");
    }
}

// Every frame of the animation, each the canvas's size in r, g, b, a.
void check_animation(std::unique_ptr<frames::FrameSource> source)
{
    std::optional<writer::PictureSize> canvas;
    while (std::optional<frames::Frame> frame = source->next()) {
        check_size(*frame);
        if (canvas && *canvas != frame->size)
            fail("frames of one animation in two sizes");
        canvas = frame->size;
        if (frame->rgba.size() != 4 * frame->size.pixels() || !frame->duration_ms.value_or(100))
            fail("a composed frame that is not the canvas's pixels, or that lasts no time");
    }
}

void read_input(std::uint8_t choice, frames::InputFile file)
{
    switch (choice % 5) {
    case 0: {
        check_png_frame(frames::read_png_frame(file.get(), kName, frames::Checksums::kIgnored));
        break;
    }
    case 1: check_picture(fliwrite::read_raw_picture(file.get(), kName)); break;
    case 2: check_palette(fliwrite::read_raw_palette(file.get(), kName), 63); break;
    case 3: check_animation(frames::gif_frames(std::move(file), kName, frames::Pixels::kDecoded)); break;
    default: check_animation(frames::webp_frames(std::move(file), kName, frames::Pixels::kDecoded)); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty file is refused before anything is read; fmemopen wants at least one byte.
    if (size < 2)
        return 0;
    frames::InputFile file(fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "r"));
    if (!file)
        fail("fmemopen");
    try {
        read_input(data[0], std::move(file));
    } catch (const frames::InputError& e) {
        if (std::string_view(e.what()).rfind(kName + ": ", 0) != 0)
            fail("a message that does not name the file");
    }
    return 0;
}
