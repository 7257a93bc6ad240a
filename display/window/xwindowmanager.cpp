#include "display/window/xwindowmanager.h"

#ifdef VUMO_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace display {

#ifdef VUMO_X11
namespace {

// The values of a property of 32-bit items, at most `limit` of them; empty when it is missing.
template <typename Use>
void read_property(Display* display, Window window, const char* name, Atom type, long limit, Use use)
{
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, limit, False, type, &actual_type, &format, &count, &left,
                           &data) != Success)
        return;
    if (data != nullptr && actual_type == type && format == 32)
        use(reinterpret_cast<const unsigned long*>(data), count);
    if (data != nullptr)
        XFree(data);
}

// A window manager that follows the window-manager hints names a window of its own on the
// root, which names itself back; a stale name, left by one that has gone, does not.
bool window_manager_runs(Display* display, Window root)
{
    Window named = None;
    read_property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1,
                  [&](const unsigned long* items, unsigned long count) { named = count > 0 ? items[0] : None; });
    if (named == None)
        return false;
    Window named_back = None;
    read_property(display, named, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1,
                  [&](const unsigned long* items, unsigned long count) { named_back = count > 0 ? items[0] : None; });
    return named_back == named;
}

bool supports_fullscreen(Display* display, Window root)
{
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    bool supported = false;
    read_property(display, root, "_NET_SUPPORTED", XA_ATOM, 4096, [&](const unsigned long* items, unsigned long count) {
        for (unsigned long i = 0; i < count; ++i)
            supported = supported || items[i] == fullscreen;
    });
    return supported;
}

}  // namespace
#endif

bool window_manager_makes_fullscreen([[maybe_unused]] SDL_Window* window)
{
#ifdef VUMO_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    // A window that another client destroyed has no root to ask about: nothing runs, then.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0)
        return false;
    return window_manager_runs(display, attributes.root) && supports_fullscreen(display, attributes.root);
#else
    return true;
#endif
}

}  // namespace display
