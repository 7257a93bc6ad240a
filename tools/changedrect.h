// The smallest rectangle outside which two frames look the same on the screen: where the
// colours are the same, where the indices are; otherwise where the colour shown differs.
#pragma once

#include "animation/animation.h"

namespace fliexport {

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool empty() const { return width == 0 || height == 0; }
};

inline constexpr Rect kWholePicture{0, 0, vumo::kWidth, vumo::kHeight};

Rect changed_rect(const vumo::Frame& before, const vumo::Frame& after);

}  // namespace fliexport
