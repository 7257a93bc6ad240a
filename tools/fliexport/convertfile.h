// One conversion of a batch, from the FLI file to its output, with the line that says how it
// went: what was read and written, or the file's failure in the player's words. Nothing is
// printed here, so that conversions on many threads are reported in the order given.
#pragma once

#include <cstddef>
#include <string>

#include "tools/fliexport/fliexport_options.h"
#include "tools/fliexport/jobshare.h"
#include "tools/fliexport/outputplan.h"
#include "tools/fliexport/progressline.h"
#include "tools/toolsupport/outputfile.h"

namespace fliexport {

struct Converted {
    bool ok = false;
    std::string line;            // without the program's name and the line end
    bool line_to_error = false;  // standard error: a failure, or an output that is standard output
};

// Converts `conversion`, the `index`th of the batch, refusing any output that is one of the
// batch's `inputs`, on the frame threads and in the memory that `share` gives each job; without
// it, as the only file converted. Never throws.
Converted convert_file(const Conversion& conversion, const Options& options, const toolsupport::InputFiles& inputs,
                       ProgressLine& progress, std::size_t index, const JobShare& share);
Converted convert_file(const Conversion& conversion, const Options& options, const toolsupport::InputFiles& inputs,
                       ProgressLine& progress, std::size_t index);

}  // namespace fliexport
