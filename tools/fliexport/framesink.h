// Where exported frames go: an animated GIF, an animated WebP, or one PNG per frame.
#pragma once

#include <cstdint>
#include <string>

#include "animation/animation.h"

namespace fliexport {

// The pictures an output holds, against the frames it was given: a frame that shows the same
// picture as the one before is folded into it (that picture is only shown longer), and a pause
// longer than the format can say goes on in further pictures.
struct Pictures {
    std::int64_t written = 0;
    std::int64_t folded = 0;  // frames shown by the picture before them
    std::int64_t split = 0;   // pictures added to go on with a long pause
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // The next frame to show, for `delay` units of the format (ignored where it has no timing).
    // Throws toolsupport::OutputError.
    virtual void add(const vumo::Frame& frame, std::int64_t delay) = 0;
    // Completes the output and gives every file its name; returns the bytes written. Until
    // then nothing is in the output's place, and a sink destroyed without it leaves nothing.
    virtual std::uintmax_t finish() = 0;
    // What finish() wrote.
    virtual Pictures pictures() const = 0;
};

}  // namespace fliexport
