// Keys as a terminal in raw mode sends them: characters as they are, the arrows, Home and the
// page keys as escape sequences (CSI or SS3, with or without modifiers), Escape as a lone ESC.
// A lone ESC cannot be told from the start of a sequence until the bytes after it are late, so
// the reader of the terminal says when its input has been quiet for a moment.
#pragma once

#include <string>
#include <vector>

#include "display/keypress.h"

namespace display {

// Takes the whole keys from the front of `pending`, leaving a sequence that may still be
// coming; with `quiet` (nothing more came for a while) a lone ESC is Escape and an unfinished
// sequence is dropped. Sequences of keys the viewer has no use for are other keys.
std::vector<KeyPress> take_terminal_keys(std::string& pending, bool quiet);

}  // namespace display
