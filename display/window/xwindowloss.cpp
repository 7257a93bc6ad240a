#include "display/window/xwindowloss.h"

#include <cstdio>
#include <cstdlib>

#ifdef VUMO_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace display {

#ifdef VUMO_X11
namespace {

// Read by the error handler on whichever thread Xlib reports on; set before the window shows.
Window watched = 0;
// The program whose lines these are; set before the handlers are installed.
const char* program_name = "vumo";

Window x_window_of(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

// An error about the window is what a window destroyed under vumo's requests leaves behind.
// Any other error refused one request, and the connection goes on; it is worth a line, but
// not the end of the picture.
int on_error(Display*, XErrorEvent* error)
{
    if (watched != 0 && error->resourceid == watched)
        return 0;
    std::fprintf(stderr, "%s: the display refused a request (X error %d, request %d.%d)\n", program_name,
                 error->error_code, error->request_code, error->minor_code);
    return 0;
}

// Xlib ends the process itself when this returns, so it never does.
int on_lost_connection(Display*)
{
    std::fprintf(stderr, "%s: the display went away\n", program_name);
    std::fflush(stdout);
    std::_Exit(1);
}

}  // namespace
#endif

void handle_x_failures([[maybe_unused]] const char* program)
{
#ifdef VUMO_X11
    program_name = program;
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_lost_connection);
#endif
}

void watch_window([[maybe_unused]] SDL_Window* window)
{
#ifdef VUMO_X11
    watched = x_window_of(window);
    if (watched != 0)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

bool destroyed([[maybe_unused]] const SDL_Event& event, [[maybe_unused]] SDL_Window* window)
{
#ifdef VUMO_X11
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify && x.xdestroywindow.window == x_window_of(window);
#else
    return false;
#endif
}

}  // namespace display
