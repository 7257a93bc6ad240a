// The command line of vumo-fliwrite:
//
//   vumo-fliwrite [-s SPEED] -o OUT.fli FRAME.png...
//   vumo-fliwrite [-s SPEED] -o OUT.fli --raw -p PALETTE PICTURE... [-p PALETTE PICTURE...]...
//
// With --raw every frame is a raw picture, and each takes the palette named by the last -p
// before it; so a palette that changes from frame to frame is a -p before each picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commandwords.h"

namespace fliwrite {

// Pause between frames when none is given: 5 x 65 clock units, about 70 ms, so 14 frames a second.
inline constexpr std::uint16_t kDefaultSpeed = 5;

struct FrameSource {
    std::string picture;
    std::optional<std::string> palette;  // raw pictures only
};

struct Options {
    bool help = false;
    bool version = false;
    std::uint16_t speed = kDefaultSpeed;
    std::string output;
    bool raw = false;
    std::vector<FrameSource> frames;
};

// A command line that names no valid run; the message says what is wrong.
using toolsupport::UsageError;

// `args` are the words after the program's name. Throws UsageError.
Options parse_options(std::span<const std::string> args);

// The two usage lines, and what follows them in the help text.
extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace fliwrite
