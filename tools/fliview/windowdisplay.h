// The viewer's window as a display for one file's playback after another.
#pragma once

#include <memory>

#include "display/window/picturewindow.h"
#include "tools/fliview/fileplay.h"

namespace fliview {

class WindowDisplay final : public ViewDisplay {
public:
    // Opens the window for `first`, full screen where asked; throws as PictureWindow does.
    WindowDisplay(const display::Picture& first, bool fullscreen);

    void show(display::Picture& picture) override;
    void set_title(const std::string& title) override { window_.set_title(title); }
    std::optional<display::KeyPress> wait(std::optional<viewer::TimePoint> deadline) override;
    void toggle_fullscreen() override { window_.toggle_fullscreen(); }
    void one_to_one() override;
    void next_zoom() override { window_.set_zoom(window_.next_zoom()); }
    void show_keys() override;
    void report(const std::string& line) override;
    double refresh_seconds() const override { return window_.refresh_seconds(); }
    std::optional<viewer::TimePoint> first_shown() const { return window_.first_shown(); }

private:
    display::PictureWindow window_;
    bool fullscreen_pending_;
};

}  // namespace fliview
