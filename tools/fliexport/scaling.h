// Pictures made larger for today's screens: each pixel `scale` times across and down (nearest,
// whole pixels), and with `four_by_three` the rows repeated unevenly so that the picture has the
// 4:3 shape a VGA monitor gave it, as the terminal's sixel output does: 320 x 200 becomes
// 320 x 240, or 960 x 720 at scale 3, every pixel still one solid colour whose rows differ in
// height by one at most.
#pragma once

#include "animation/animation.h"

namespace fliexport {

struct Scaling {
    int scale = 1;
    bool four_by_three = false;
    bool none() const { return scale == 1 && !four_by_three; }
};

int scaled_width(int width, const Scaling& scaling);
int scaled_height(int width, int height, const Scaling& scaling);

// `frame` at `scaling`, into `out` (everything but the picture copied as it is).
void scale_frame(const vumo::Frame& frame, const Scaling& scaling, vumo::Frame& out);

}  // namespace fliexport
