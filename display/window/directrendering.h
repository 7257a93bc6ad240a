// Whether the display server lets a program's OpenGL reach a GPU at all. An X server without
// direct rendering (no DRI3, no DRI2, no NVIDIA GLX: a virtual X server, a remote desktop's)
// leaves OpenGL nothing but a software rasteriser, and that is known without loading an OpenGL
// driver, which alone takes a good part of a start-up.
#pragma once

#include <SDL.h>

namespace display {

// False only for a window on an X server that offers no direct rendering; true wherever that
// cannot be told this way, so that the OpenGL driver is asked instead.
bool may_reach_gpu(SDL_Window* window);

}  // namespace display
