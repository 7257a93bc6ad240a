// What shows video memory to a person (or to a test): whole-frame snapshots of the picture and
// the DAC, taken by the machine only between frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "machine/dac.h"
#include "machine/memory.h"

namespace machine {

struct Snapshot {
    std::array<std::uint8_t, kPictureSize> pixels{};
    Palette dac{};
};

class Monitor {
public:
    virtual ~Monitor() = default;
    // Whether a 320 x 200, 256-colour picture can be shown: the answer to the mode query.
    virtual bool shows_mode13h() = 0;
    // The name of what is being shown, for a title; called before the program starts.
    virtual void set_title(const std::string&) {}
    virtual void show(const Snapshot& snapshot) = 0;
};

}  // namespace machine
