// The signals that end vumo at once, whatever either thread is doing.
#pragma once

namespace host {

// SIGINT and SIGTERM end the process with 128 + the signal's number, after giving the terminal
// back its settings where vumo drew into it.
void end_on_signals();

}  // namespace host
