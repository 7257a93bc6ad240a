// What would draw OpenGL in a window: the driver's own name for its renderer, and whether that
// is a rasteriser running on the CPU.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <SDL.h>

namespace display {

// GL_RENDERER of a context made on `window` (made with SDL_WINDOW_OPENGL) and dropped again;
// nothing when no context can be made. A context costs no shader and draws nothing; the driver
// is loaded already with the window.
std::optional<std::string> gl_renderer_of(SDL_Window* window);

// Whether `renderer` names a rasteriser that runs on the CPU: Mesa's llvmpipe, softpipe and
// swrast (also under zink or another layer that names what it runs on), and the software
// renderers of other systems' GL.
bool is_software_rasteriser(std::string_view renderer);

}  // namespace display
