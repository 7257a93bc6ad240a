// A word for the person who hands the player a FLC file: the player, like the PC program it
// runs, reads FLI alone and calls anything else the wrong type, but vumo's other readers take
// the later variant.
#pragma once

#include <string>

namespace host {

// Whether the file at `path` is a regular file whose header names the FLC variant (type 0xAF12).
// Reads its first bytes once more, without waiting: anything but a regular file is not looked at.
bool is_flc_file(const std::string& path);

// The line said on standard error after the player refused such a file.
inline constexpr const char* kFlcHint =
    "vumo: this is a FLC file, which the player does not play; vumo-view, vumo-fliexport and the web page read FLC "
    "files\n";

}  // namespace host
