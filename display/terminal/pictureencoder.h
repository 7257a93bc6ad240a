// What turns a snapshot of the PC's screen, or any picture, into the bytes that draw it in a terminal. An encoder appends whole
// escape sequences only, and leaves the cursor where it found it: at the picture's top-left
// cell, where the terminal monitor puts it before every frame. An encoder may draw only what
// changed since the last frame it encoded, as long as the terminal took that frame whole.
#pragma once

#include <string>

#include "display/picture.h"

namespace display {

class PictureEncoder {
public:
    virtual ~PictureEncoder() = default;
    virtual void encode(const Snapshot& snapshot, std::string& out) = 0;
    // A picture of the size the encoder was made for.
    virtual void encode(const Picture& picture, std::string& out) = 0;
    // The terminal may not show what was encoded last (a frame cut short, a screen used by
    // something else): the next frame is drawn whole.
    virtual void forget_shown() {}
};

}  // namespace display
