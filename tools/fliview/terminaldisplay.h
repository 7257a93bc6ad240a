// The terminal as a display for one file's playback after another: the picture, the status
// line for the title, the keys. Full screen is the terminal's own business there, as are F11
// and Alt+Enter; the zoom is the terminal's too, so `1` and `z` do nothing; `?` shows the keys
// on the status line, a key at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/terminal/pictureterminal.h"
#include "tools/fliview/fileplay.h"

namespace fliview {

class TerminalDisplay final : public ViewDisplay {
public:
    explicit TerminalDisplay(std::unique_ptr<display::PictureTerminal> terminal) : terminal_(std::move(terminal)) {}

    void show(display::Picture& picture) override { terminal_->show(picture); }
    void set_title(const std::string& title) override { terminal_->set_status(title); }
    std::optional<display::KeyPress> wait(std::optional<viewer::TimePoint> deadline) override
    {
        return terminal_->wait(deadline);
    }
    void toggle_fullscreen() override {}
    void one_to_one() override {}
    void next_zoom() override {}
    void show_keys() override;
    void report(const std::string& line) override { reports_.push_back(line); }
    double refresh_seconds() const override { return 1.0 / 60; }
    // Gives the terminal back, then writes the lines reported meanwhile to standard error.
    void close();

private:
    std::unique_ptr<display::PictureTerminal> terminal_;
    std::vector<std::string> reports_;
};

}  // namespace fliview
