/*
 * Asks the X server behind the window for extensions by name, and answers true at the first one
 * found.
 */
#include "display/window/directrendering.h"

#include <initializer_list>

#include <SDL_syswm.h>

#ifdef VUMO_X11
#include <X11/Xlib.h>
#endif

namespace display {

bool may_reach_gpu(SDL_Window* window)
{
#ifdef VUMO_X11
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct in, so it has to be set ahead of the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return true;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0;
        int first_event = 0;
        int first_error = 0;
        if (XQueryExtension(info.info.x11.display, extension, &opcode, &first_event, &first_error) != 0)
            return true;
    }
    return false;
#else
    static_cast<void>(window);
    return true;
#endif
}

}  // namespace display
