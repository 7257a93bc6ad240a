// Where exported frames go: an animated GIF, an animated WebP, or one PNG per frame.
#pragma once

#include <cstdint>
#include <string>

#include "animation/animation.h"

namespace fliexport {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // The next frame to show, for `delay` units of the format (ignored where it has no timing).
    // Throws toolsupport::OutputError.
    virtual void add(const vumo::Frame& frame, std::int64_t delay) = 0;
    // Completes the output and gives every file its name; returns the bytes written. Until
    // then nothing is in the output's place, and a sink destroyed without it leaves nothing.
    virtual std::uintmax_t finish() = 0;
};

}  // namespace fliexport
