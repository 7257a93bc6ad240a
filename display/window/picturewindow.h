// The viewer's window: any picture, at its shape, with sharp pixels, fitted in or at a whole
// multiple, and the keys and the close that steer the viewer. One thread owns it, the host's
// main thread, which waits in it for an event until the viewer's next deadline.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "display/keypress.h"
#include "display/picture.h"
#include "display/pictureshape.h"
#include "display/window/picturedrawing.h"
#include "display/window/sdlwindow.h"

union SDL_Event;

namespace display {

struct WindowEvent {
    enum class Kind { kKey, kClosed };
    Kind kind = Kind::kKey;
    KeyPress key;
};

class PictureWindow {
public:
    // Opens the window, hidden, for a picture of `first` at its shape; throws NoDisplay where
    // no display reaches a person, std::runtime_error where SDL fails.
    explicit PictureWindow(const Picture& first);

    // Sizes the window for a picture of another size or shape, as it would open for it.
    void fit_to(const Picture& picture);
    // Takes the picture in, leaving `picture` the one shown before (to be filled anew without
    // allocating), and shows the window with the first.
    void show(Picture& picture);
    void set_title(const std::string& title);
    void toggle_fullscreen();
    void set_zoom(Zoom zoom);
    Zoom zoom() const { return zoom_; }
    // `z`'s next zoom for the picture shown.
    Zoom next_zoom() const;

    // Draws what changed, then waits for the next key or close until `deadline` (for ever
    // without one); nothing when the deadline came first.
    std::optional<WindowEvent> wait(std::optional<std::chrono::steady_clock::time_point> deadline);
    // The time from one refresh of the screen to the next.
    double refresh_seconds() const;
    // When the first picture reached the screen, if one did.
    std::optional<std::chrono::steady_clock::time_point> first_shown() const { return first_shown_; }

private:
    std::optional<WindowEvent> handle(const SDL_Event& event);
    void draw();

    SdlWindow window_;
    std::unique_ptr<PictureDrawing> drawing_;
    Picture shown_;
    Size fitted_for_;
    PixelShape fitted_shape_;
    Zoom zoom_;
    bool visible_ = false;
    bool dirty_ = false;
    std::optional<std::chrono::steady_clock::time_point> first_shown_;
};

}  // namespace display
