// A frame or palette file that cannot be used. The message names the file, as shown_name()
// shows it, and says why, so the tool prints it as it is.
#pragma once

#include <stdexcept>
#include <string>

#include "tools/toolsupport/shownname.h"

namespace fliwrite {

class InputError : public std::runtime_error {
public:
    InputError(const std::string& path, const std::string& reason)
        : std::runtime_error(toolsupport::shown_name(path) + ": " + reason)
    {
    }
};

}  // namespace fliwrite
