// An output that could not be written. The message names the file and says why, so the tool
// prints it as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace fliexport {

class ExportError : public std::runtime_error {
public:
    ExportError(const std::string& path, const std::string& reason) : std::runtime_error(path + ": " + reason) {}
};

}  // namespace fliexport
