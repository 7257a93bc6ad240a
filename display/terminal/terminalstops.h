// Ctrl-Z, the continue after it and a change of the terminal's size, for every program that
// draws in the terminal: the terminal is given back before the stop and taken again after it,
// race-free against a continue that comes while it is being given back.
#pragma once

namespace display {

// Installs the handlers of SIGTSTP, SIGCONT and SIGWINCH over the terminal's restore.
void handle_terminal_stops();

}  // namespace display
