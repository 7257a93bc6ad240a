// The tool's name for an input that cannot be used: the frames library's error, whose message
// names the file (and the frame) as the tool prints it.
#pragma once

#include "tools/frames/inputerror.h"

namespace fliwrite {

using frames::InputError;

}  // namespace fliwrite
