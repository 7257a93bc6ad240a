// An input file that can be read from its start as often as a run needs (once for the frames'
// times, once for their colours, once to encode them), and the kind of animation it holds,
// recognised by its first bytes. A regular file is opened again each time; anything else (a
// pipe, a device) is copied once into an unnamed temporary file, which goes with the process.
#pragma once

#include <string>

#include "tools/frames/readfile.h"

namespace frames {

enum class InputKind { kPng, kGif, kWebp, kFli, kFlc };

class Input {
public:
    // Throws InputError when the file cannot be opened or is of no kind above.
    explicit Input(std::string path);
    const std::string& path() const { return path_; }
    InputKind kind() const { return kind_; }
    // The file, open at its start.
    InputFile open() const;

private:
    std::string path_;
    InputFile spool_;  // what a file that cannot be read twice held
    InputKind kind_ = InputKind::kPng;
};

// The kind that a file's first bytes say, or none.
bool kind_of(const unsigned char* bytes, std::size_t size, InputKind& kind);

}  // namespace frames
