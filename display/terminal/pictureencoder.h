// What turns a snapshot into the bytes that draw it in a terminal. An encoder appends whole
// escape sequences only, and leaves the cursor where it found it: at the picture's top-left
// cell, where the terminal monitor puts it before every frame.
#pragma once

#include <string>

#include "display/picture.h"

namespace display {

class PictureEncoder {
public:
    virtual ~PictureEncoder() = default;
    virtual void encode(const Snapshot& snapshot, std::string& out) = 0;
};

}  // namespace display
