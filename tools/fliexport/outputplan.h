// Which output each input of vumo-fliexport goes to, worked out from the command line before
// any file is read: the format, the output's name or its PNG frames' pattern. Two inputs that
// would write the same output are refused here, so that neither is converted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/fliexport/fliexport_options.h"
#include "tools/fliexport/framepattern.h"

namespace fliexport {

struct Conversion {
    std::string input;
    Format format = Format::kGif;
    std::string output;                   // GIF or WebP
    std::optional<FramePattern> pattern;  // PNG frames
};

// The input's file name without its folder and its last extension: "walk" for "anims/walk.fli".
std::string input_name(const std::string& input);

// One conversion for each input, in the order given. Throws UsageError.
std::vector<Conversion> plan_conversions(const Options& options);

// Makes the folders the output is to go into where they are missing, as mkdir -p would: the
// user named them, with -o DIR/ or a pattern such as 'out/%n.gif'. A frame's number in a
// folder's name is left alone. Throws toolsupport::OutputError.
void make_output_folders(const Conversion& conversion);

}  // namespace fliexport
