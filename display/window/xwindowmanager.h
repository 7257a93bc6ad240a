// Whether a window manager runs on the window's X display that makes windows fullscreen when
// asked. On a bare X server nobody answers that request, and SDL takes its window for the size
// of the screen all the same, so the picture would be drawn for a size the window never got.
#pragma once

#include <SDL.h>

namespace display {

// True off X, where SDL's fullscreen is taken as it is.
bool window_manager_makes_fullscreen(SDL_Window* window);

}  // namespace display
