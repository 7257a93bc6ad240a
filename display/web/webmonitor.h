// The monitor of the web page: the program runs in a worker of the page, and each snapshot is
// handed to the page, which draws the newest on its canvas when the browser paints.
#pragma once

#include <string>

#include "display/picture.h"

namespace display {

class WebMonitor final : public Monitor {
public:
    // A canvas can always show a 320 x 200, 256-colour picture.
    bool shows_mode13h() override { return true; }
    void set_title(const std::string& name) override;
    void show(const Snapshot& snapshot) override;
};

}  // namespace display
