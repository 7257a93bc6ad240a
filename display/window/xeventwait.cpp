#include "display/window/xeventwait.h"

#ifdef VUMO_X11
#include <cerrno>

#include <poll.h>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace display {

#ifdef VUMO_X11
namespace {

class OnX final : public XEventWait {
public:
    explicit OnX(Display* display) : display_(display) {}

    void wait(Wakeup& wakeup, const std::function<bool()>& ready) override
    {
        for (;;) {
            // SDL takes in whatever Xlib has read, and what the connection has ready.
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE)
                return;
            wakeup.answer();
            if (ready())
                return;
            // As SDL's own wait does: requests go out before the wait, and events that Xlib
            // read in the meantime (a drawing that waits for a reply reads them) are not left
            // in its queue while the connection itself is quiet.
            XFlush(display_);
            if (XEventsQueued(display_, QueuedAlready) > 0)
                continue;
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeup.fd(), POLLIN, 0}};
            while (poll(fds, 2, -1) < 0 && errno == EINTR) {
            }
        }
    }

private:
    Display* display_;
};

}  // namespace
#endif

std::unique_ptr<XEventWait> XEventWait::of([[maybe_unused]] SDL_Window* window)
{
#ifdef VUMO_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display != nullptr)
        return std::make_unique<OnX>(info.info.x11.display);
#endif
    return nullptr;
}

}  // namespace display
