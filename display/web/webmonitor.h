// The monitor of the web page: the program runs in a worker of the page, and each snapshot is
// drawn on the page's canvas, whose control the page handed the worker.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/picture.h"

namespace display {

class WebMonitor final : public Monitor {
public:
    // A canvas can always show a 320 x 200, 256-colour picture.
    bool shows_mode13h() override { return true; }
    void set_title(const std::string& name) override;
    void show(const Snapshot& snapshot) override;

private:
    // The picture as the canvas takes it: four bytes a pixel, red, green, blue and opaque alpha.
    std::array<std::uint8_t, kPictureSize * 4> rgba_{};
};

}  // namespace display
