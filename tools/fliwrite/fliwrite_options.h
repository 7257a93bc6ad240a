// The command line of vumo-fliwrite:
//
//   vumo-fliwrite [--flc] [-s SPEED | --ms N] [--aspect DX:DY] [COLOUR, SIZE OPTIONS] -o OUT INPUT...
//   vumo-fliwrite [--flc] [-s SPEED | --ms N] -o OUT --raw -p PALETTE PICTURE... [-p PALETTE PICTURE...]...
//
// An INPUT is a PNG, GIF, WebP, FLI or FLC file, told by its content. With --raw every frame is a
// raw picture, and each takes the palette named by the last -p before it; so a palette that
// changes from frame to frame is a -p before each picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/frames/fit.h"
#include "tools/frames/recolour.h"
#include "tools/toolsupport/commandwords.h"

namespace fliwrite {

// Pause between frames when none is given: 5 x 65 clock units, about 70 ms, so 14 frames a second.
inline constexpr std::uint16_t kDefaultSpeed = 5;

struct FrameSource {
    std::string picture;
    std::optional<std::string> palette;  // raw pictures only
};

struct Aspect {
    std::uint16_t dx = 0, dy = 0;
};

struct Options {
    bool help = false;
    bool version = false;
    std::uint16_t speed = kDefaultSpeed;
    std::optional<std::uint32_t> ms;  // an FLC file's pause, given in milliseconds
    std::optional<Aspect> aspect;     // an FLC file's pixel shape
    bool flc = false;                 // FLC whatever the pictures' size
    std::string output;
    bool raw = false;
    std::vector<FrameSource> frames;

    bool speed_given = false;  // -s: the pause outright, as --ms is
    frames::ColourMode colours = frames::ColourMode::kAuto;
    std::optional<std::string> fixed_palette;
    std::optional<int> palette_bits;  // what a raw fixed palette holds: 6 or 8
    std::vector<int> reserve;
    frames::Dither dither = frames::Dither::kNone;
    std::optional<std::uint8_t> transparent;
    frames::Rgb background = 0;
    std::optional<writer::PictureSize> fit;
    frames::ScaleFilter scale_filter = frames::ScaleFilter::kNearest;
    bool keep_good = false;
};

// An FLC file's pause: --ms as given, or SPEED's units of 65 clock units (16640 cycles of the
// PC's 1193182 Hz timer, about 13.95 ms) to the nearest millisecond, so that the same -s gives
// the same pace in either kind of file.
std::uint32_t flc_speed_ms(const Options& options);

// A command line that names no valid run; the message says what is wrong.
using toolsupport::UsageError;

// `args` are the words after the program's name. Throws UsageError.
Options parse_options(std::span<const std::string> args);

// The two usage lines, and what follows them in the help text.
extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace fliwrite
