// How the window can be taken from vumo on X: another client destroys it, or the connection to
// the server is cut (a client killed by the server, the server ended). A destroyed window ends
// playback as a closed one does; a lost connection ends the process with status 1 and a line of
// vumo's own. Neither may reach Xlib's default handlers, which print Xlib's text and exit.
#pragma once

#include <SDL.h>

namespace display {

// Installs vumo's handlers for X errors and for a lost connection. Called before SDL opens the
// display: SDL hands the errors it does not expect itself to the handler that was in force when
// its X driver started, and puts that handler back when the driver ends, so these stay in
// force for as long as there is a connection. Their lines start with `program`, a string that
// lives as long as the process. Does nothing without X11.
void handle_x_failures(const char* program = "vumo");

// From now on errors about this window pass quietly (another client may have destroyed it, and
// requests made before its end was seen fail), and its destruction comes as an event.
void watch_window(SDL_Window* window);

// Whether the event tells that another client destroyed the window.
bool destroyed(const SDL_Event& event, SDL_Window* window);

}  // namespace display
