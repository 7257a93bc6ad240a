// The command line of vumo-view:
//
//   vumo-view FILE... [--loop] [--pace X] [--start FRAME] [--paused] [--fullscreen] [--terminal]
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/toolsupport/commandwords.h"

namespace fliview {

struct Options {
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
    bool loop = false;
    int pace = 0;  // a power of two: -4 is 1/16x, 4 is 16x
    int start = 1;
    bool paused = false;
    bool fullscreen = false;
    bool terminal = false;
};

using toolsupport::UsageError;

// `args` are the words after the program's name. Throws UsageError.
Options parse_options(std::span<const std::string> args);

// The pace a --pace value names: 1/16, 1/8 ... 1, 2 ... 16, also as 0.5, 0.25 and so on, with or
// without an x after it; nothing for anything else.
std::optional<int> parse_pace(const std::string& text);

extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace fliview
