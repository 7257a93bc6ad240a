// An input file that cannot be used. The message names the file, as shown_name() shows it, and
// says why, so the tool prints it as it is.
#pragma once

#include <stdexcept>
#include <string>

#include "tools/toolsupport/shownname.h"

namespace frames {

class InputError : public std::runtime_error {
public:
    InputError(const std::string& path, const std::string& reason)
        : std::runtime_error(toolsupport::shown_name(path) + ": " + reason)
    {
    }
};

// The same about one frame of an animation, counted from 1.
inline InputError frame_error(const std::string& path, std::size_t frame, const std::string& reason)
{
    return InputError(path, "frame " + std::to_string(frame) + ": " + reason);
}

// Refuses a picture larger than any frame may be: 1 to 65535 pixels a side, at most 2^26
// pixels (docs/limits.md), before anything of that size is held.
void check_picture_size(const std::string& path, std::uint64_t width, std::uint64_t height);

}  // namespace frames
