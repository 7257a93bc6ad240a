// The signals that vumo-view handles: SIGINT and SIGTERM end it at once with 128 + the signal,
// and the other signals that end a process by default end it as they would, each after the
// terminal got its settings and screen back where it is the display (nothing is armed
// otherwise: the window goes with the process); Ctrl-Z gives the terminal back before the stop
// and the viewer takes it again after it; a resize is seen to.
#pragma once

namespace fliview {

void handle_signals();

}  // namespace fliview
