// A rectangle of a picture, in pixels from its top left corner: where a frame changed.
#pragma once

namespace fliexport {

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool empty() const { return width == 0 || height == 0; }
};

}  // namespace fliexport
