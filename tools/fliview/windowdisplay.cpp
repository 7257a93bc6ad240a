/*
 * Adapts one window to the playback's display interface: show() fits the window to each picture,
 * and wait() turns window events into key presses, with closing the window read as Escape. Reports
 * and key help go straight to the standard streams.
 */
#include "tools/fliview/windowdisplay.h"

#include <cstdio>

#include "viewer/keys.h"

namespace fliview {

WindowDisplay::WindowDisplay(const display::Picture& first, bool fullscreen)
    : window_(first), fullscreen_pending_(fullscreen)
{
}

void WindowDisplay::show(display::Picture& picture)
{
    window_.fit_to(picture);
    window_.show(picture);
    // Full screen once the window is shown: a hidden window has no screen to fill.
    if (fullscreen_pending_) {
        // Cleared so that later pictures don't toggle again, which would leave full screen.
        fullscreen_pending_ = false;
        window_.toggle_fullscreen();
    }
}

std::optional<display::KeyPress> WindowDisplay::wait(std::optional<viewer::TimePoint> deadline)
{
    std::optional<display::WindowEvent> event = window_.wait(deadline);
    if (!event)
        return std::nullopt;
    if (event->kind == display::WindowEvent::Kind::kClosed)
        return display::KeyPress{display::Key::kEscape};
    return event->key;
}

void WindowDisplay::one_to_one()
{
    using Kind = display::Zoom::Kind;
    bool at_one = window_.zoom().kind == Kind::kOneToOne;
    // From one-to-one this returns to a default Zoom, not to whichever zoom was set before.
    window_.set_zoom(at_one ? display::Zoom{} : display::Zoom{Kind::kOneToOne, 1});
}

void WindowDisplay::report(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void WindowDisplay::show_keys()
{
    std::fputs(viewer::kKeyHelp, stdout);
    std::fflush(stdout);
}

}  // namespace fliview
