/*
 * Installs a process-wide Xlib error handler that drops one kind of error and chains the rest to
 * its predecessor.
 */
#include "display/window/lostwakeups.h"

#include <SDL.h>

#ifdef VUMO_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace display {

#ifdef VUMO_X11
namespace {

XErrorHandler previous_handler = nullptr;

int ignore_lost_wakeups(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return previous_handler != nullptr ? previous_handler(display, error) : 0;
}

}  // namespace
#endif

void tolerate_lost_wakeups()
{
#ifdef VUMO_X11
    const char* driver = SDL_GetCurrentVideoDriver();
    // Installing twice would save this handler as its own predecessor, and any other X error would
    // then recurse endlessly.
    if (driver == nullptr || SDL_strcmp(driver, "x11") != 0 || previous_handler != nullptr)
        return;
    previous_handler = XSetErrorHandler(ignore_lost_wakeups);
#endif
}

}  // namespace display
