// The command line of vumo-fliexport:
//
//   vumo-fliexport FILE.fli... [-o OUT] [--format gif|webp|png] [-j N] [--once] [--min-delay MS]
//
// OUT names one output (OUT.gif, OUT.webp, 'DIR/frame-%04d.png'), a pattern with %n for each
// input's name ('out/%n.gif'), or a folder (DIR/) for outputs named after the inputs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/fliexport/framepattern.h"
#include "tools/toolsupport/commandwords.h"

namespace fliexport {

// Frames due sooner than this after the one before are merged: browsers stretch GIF delays
// below 2/100 s to a tenth of a second, which would slow the animation down.
inline constexpr int kDefaultMinDelayMs = 20;

enum class Format { kGif, kWebp, kPngFrames, kSheet };

struct Options {
    bool help = false;
    bool version = false;
    std::vector<std::string> inputs;
    std::string output;            // empty: each output beside its input
    std::optional<Format> format;  // --format; otherwise the output's name says, or GIF
    int jobs = 0;                  // -j; 0: one for each core the process may use (see jobshare.h)
    bool once = false;
    int min_delay_ms = kDefaultMinDelayMs;
    int scale = 1;                     // --scale
    bool four_by_three = false;        // --aspect 4:3
    std::optional<int> transparent;    // --transparent: the colour index shown clear
    bool sheet = false;                // --sheet: every picture on one PNG
    std::optional<int> sheet_columns;  // --sheet COLUMNS
};

inline constexpr int kLargestScale = 16;

// A command line that names no valid run; the message says what is wrong.
using toolsupport::UsageError;

// `args` are the words after the program's name. Throws UsageError.
Options parse_options(std::span<const std::string> args);

// The usage lines, and what follows them in the help text.
extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace fliexport
