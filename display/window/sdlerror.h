// SDL's failures as exceptions inside the window's code; the monitor reports them once.
#pragma once

#include <stdexcept>
#include <string>

#include <SDL.h>

namespace display {

[[noreturn]] inline void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + SDL_GetError()); }

}  // namespace display
