// The file the tool writes. It is never one of the tool's inputs, and it appears whole or not
// at all: the animation goes to a new file beside it, which takes the output's name only once
// every byte of it is on the disk. An old file of that name stays as it was until then, and
// after any failure.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace fliwrite {

// An output that cannot or must not be written. The message names the file and says why.
class OutputError : public std::runtime_error {
public:
    OutputError(const std::string& path, const std::string& reason) : std::runtime_error(path + ": " + reason) {}
};

// Throws OutputError when `output` exists and is the same file as one of `inputs`, by the same
// name or through a hard or symbolic link: writing it would destroy that input. A name that
// does not exist yet cannot be an input.
void refuse_an_input(const std::string& output, std::span<const std::string> inputs);

// Writes `bytes` as the file `path`. A regular file, or a new one, is replaced through a
// temporary file in the same folder, flushed to the disk before the rename; an existing output
// keeps its permissions, and a symbolic link keeps pointing at the file it named, which is the
// one replaced. A device or pipe cannot be replaced, so it is written as it is. Throws
// OutputError; a temporary file is never left behind, not even by SIGINT, SIGTERM or SIGHUP.
void write_whole(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace fliwrite
