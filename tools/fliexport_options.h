// The command line of vumo-fliexport:
//
//   vumo-fliexport FILE.fli -o OUT.gif|OUT.webp|'DIR/frame-%04d.png' [--once] [--min-delay MS]
#pragma once

#include <optional>
#include <span>
#include <string>

#include "commandwords.h"
#include "framepattern.h"

namespace fliexport {

// Frames due sooner than this after the one before are merged: browsers stretch GIF delays
// below 2/100 s to a tenth of a second, which would slow the animation down.
inline constexpr int kDefaultMinDelayMs = 20;

enum class Format { kGif, kWebp, kPngFrames };

struct Options {
    bool help = false;
    std::string input;
    std::string output;
    Format format = Format::kGif;
    std::optional<FramePattern> pattern;  // PNG frames
    bool once = false;
    int min_delay_ms = kDefaultMinDelayMs;
};

// A command line that names no valid run; the message says what is wrong.
using toolsupport::UsageError;

// `args` are the words after the program's name. Throws UsageError.
Options parse_options(std::span<const std::string> args);

// The usage lines, and what follows them in the help text.
extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace fliexport
