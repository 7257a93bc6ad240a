// Feeds arbitrary bytes to what vumo-fliwrite reads, from memory: the first byte picks a PNG
// frame, a raw picture, a raw palette, a GIF's or a WebP's frames, and the rest is the file.
// Each must be refused with an InputError that names the file, or read whole: a PNG's indices
// (or r, g, b, a) for its size (at most 2^26 pixels) and 768 components, a raw picture's 64000
// indices, a raw palette's 768 components of 0 to 63, and every composed GIF or WebP frame's
// r, g, b, a for the canvas's size. (FLI and FLC inputs are the decoder's, fuzzed on their own.)
// The frames read then go through the colour rules that the first byte's upper part picks, and
// every pixel must take an index that those rules allow. libpng is told to ignore checksums here, or nearly every mutation
// would end at the first chunk's CRC.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/fliwrite/rawframe.h"
#include "tools/frames/framesource.h"
#include "tools/frames/inputerror.h"
#include "tools/frames/pngframe.h"
#include "tools/frames/recolour.h"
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

// The colour rules the choice byte's upper part picks: the palette mode, dithering, a
// transparent index, and reserved indices (all but one, to press the placing of colours).
frames::ColourSettings colour_settings(std::uint8_t rules)
{
    frames::ColourSettings settings;
    const frames::ColourMode modes[] = {frames::ColourMode::kAuto, frames::ColourMode::kPerFrame,
                                        frames::ColourMode::kGlobal};
    settings.mode = modes[rules % 3];
    settings.dither = rules & 4 ? frames::Dither::kFloydSteinberg : frames::Dither::kNone;
    if (rules & 8)
        settings.transparent = 7;
    if (rules & 16)
        for (int i = 0; i < 256; ++i)
            if (i != 7 && (i != 200 || !settings.transparent))
                settings.reserved.push_back(i);
    settings.background = 0x123456;
    return settings;
}

// Frames made into pictures of at most 256 colours: every index one that the rules allow, or
// the transparent index for a pixel less than half opaque.
void check_recoloured(const std::vector<frames::Frame>& frames, std::uint8_t rules)
{
    const frames::ColourSettings settings = colour_settings(rules);
    frames::Recolour recolour(settings);
    if (recolour.learns())
        for (const frames::Frame& frame : frames)
            recolour.learn(frame);
    std::array<bool, 256> reserved{};
    for (int index : settings.reserved)
        reserved[static_cast<std::size_t>(index)] = true;
    for (const frames::Frame& frame : frames) {
        frames::Coloured coloured = recolour.colour(frame);
        if (coloured.picture.size() != frame.size.pixels() || coloured.palette.size() != 768)
            fail("a recoloured picture or palette of the wrong size");
        const bool kept = settings.mode == frames::ColourMode::kAuto && frame.indexed() && !settings.transparent &&
                          settings.reserved.empty();
        for (std::size_t i = 0; i < coloured.picture.size() && !kept; ++i) {
            std::uint8_t index = coloured.picture[i];
            bool clear = !frame.indexed() && frame.rgba[4 * i + 3] < 128;
            if (reserved[index] || (settings.transparent && (index == *settings.transparent) != clear))
                fail("a pixel in a reserved index, or the transparent index where it is not clear");
        }
    }
}

// Every frame of the animation, each the canvas's size in r, g, b, a; then recoloured. Only the
// first few are kept for that, so that memory stays bounded.
void check_animation(std::unique_ptr<frames::FrameSource> source, std::uint8_t rules)
{
    std::optional<writer::PictureSize> canvas;
    std::vector<frames::Frame> kept;
    while (std::optional<frames::Frame> frame = source->next()) {
        check_size(*frame);
        if (canvas && *canvas != frame->size)
            fail("frames of one animation in two sizes");
        canvas = frame->size;
        if (frame->rgba.size() != 4 * frame->size.pixels() || !frame->duration_ms.value_or(100))
            fail("a composed frame that is not the canvas's pixels, or that lasts no time");
        if (kept.size() < 4 && frame->size.pixels() <= 1 << 16)
            kept.push_back(std::move(*frame));
    }
    check_recoloured(kept, rules);
}

void read_input(std::uint8_t choice, frames::InputFile file)
{
    const auto rules = static_cast<std::uint8_t>(choice / 5);
    switch (choice % 5) {
    case 0: {
        frames::Frame frame = frames::read_png_frame(file.get(), kName, frames::Checksums::kIgnored);
        check_png_frame(frame);
        if (frame.size.pixels() <= 1 << 16)
            check_recoloured({frame}, rules);
        break;
    }
    case 1: check_picture(fliwrite::read_raw_picture(file.get(), kName)); break;
    case 2: check_palette(fliwrite::read_raw_palette(file.get(), kName), 63); break;
    case 3: check_animation(frames::gif_frames(std::move(file), kName, frames::Pixels::kDecoded), rules); break;
    default: check_animation(frames::webp_frames(std::move(file), kName, frames::Pixels::kDecoded), rules); break;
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
