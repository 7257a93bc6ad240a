// The signals that end vumo, or stop it, whatever either thread is doing.
#pragma once

namespace host {

// Every signal whose default action ends the process first gives the terminal back its
// settings, where vumo draws into it, and then ends the process: SIGINT and SIGTERM with exit
// status 128 + the signal's number, the others by that signal itself, as their default action
// would (a shell reports 128 + the number, 141 for SIGPIPE); a fault goes on to the handler
// that was there before (a sanitizer's) or to the default. SIGTSTP gives the terminal back
// before the process stops; SIGCONT and SIGWINCH tell the terminal's writer.
void end_on_signals();

// Where a signal is ending the process already, waits for it to: an ordinary end at the same
// moment must not take the place of the signal's status.
void wait_for_ending_signal();

}  // namespace host
