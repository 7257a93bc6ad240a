// The main thread's wait for the window's events on X, or for a wake-up from another thread,
// whichever comes first.
//
// SDL's own wait is woken from another thread by an event that SDL sends to the window over a
// second connection to the server; the server may take that request after it took the window's
// destruction from the first, and answers it with an error that ends the process. This wait
// reads the one connection that SDL's X driver reads and a pipe of vumo's own, so that waking
// it sends nothing to the display at all.
#pragma once

#include <functional>
#include <memory>

#include <SDL.h>

#include "display/window/wakeup.h"

namespace display {

class XEventWait {
public:
    // Null where the window is not on X.
    static std::unique_ptr<XEventWait> of(SDL_Window* window);
    virtual ~XEventWait() = default;
    // Returns once SDL has an event queued or `ready` holds; `ready` is asked after every
    // answered ring, so a ring after that answer ends the wait.
    virtual void wait(Wakeup& wakeup, const std::function<bool()>& ready) = 0;
};

}  // namespace display
