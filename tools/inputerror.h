// A frame or palette file that cannot be used. The message names the file and says why, so the
// tool prints it as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace fliwrite {

class InputError : public std::runtime_error {
public:
    InputError(const std::string& path, const std::string& reason) : std::runtime_error(path + ": " + reason) {}
};

}  // namespace fliwrite
