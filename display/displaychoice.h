// The monitor that the machine shows its frames to when there is more than one way to show
// them: the first that can show mode 13h, asked in order when the program asks for the mode,
// gets every frame from then on. The host start-up puts the window first and the terminal
// second, so the terminal is asked only where no window can be shown.
#pragma once

#include <string>

#include "display/picture.h"

namespace display {

class DisplayChoice final : public Monitor {
public:
    DisplayChoice(Monitor& first, Monitor& second) : first_(first), second_(second) {}

    bool shows_mode13h() override;
    void set_title(const std::string& name) override;
    void show(const Snapshot& snapshot) override;

private:
    Monitor& first_;
    Monitor& second_;
    Monitor* chosen_ = nullptr;
    bool asked_ = false;
};

}  // namespace display
