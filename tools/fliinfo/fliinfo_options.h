// The command line of vumo-fliinfo:
//
//   vumo-fliinfo [--frames] [--json] FILE...
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tools/toolsupport/commandwords.h"

namespace fliinfo {

struct Options {
    bool help = false;
    bool version = false;
    bool frames = false;  // a line for each frame and each of its chunks
    bool json = false;    // one JSON document a file in place of the text
    std::vector<std::string> files;
};

using toolsupport::UsageError;

// `args` are the words after the program's name. Throws UsageError.
Options parse_options(std::span<const std::string> args);

extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace fliinfo
