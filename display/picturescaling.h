// Nearest-neighbour sampling, the one way the displays change a picture's size: each device line
// shows the picture line that its centre falls in, so that an enlarged picture keeps sharp pixels
// (each covers the floor or the ceiling of the factor) and a reduced one drops whole lines.
#pragma once

#include <vector>

#include "display/picture.h"
#include "display/pictureshape.h"

namespace display {

// The picture line that the centre of each of `shown` device lines falls in; of those, `count`
// from `first` on, where given.
std::vector<int> nearest_lines(int shown, int picture);
std::vector<int> nearest_lines(int shown, int picture, int first, int count);

// The picture reduced, where it is larger than `limit` on either side, to the largest size of the
// same proportions within it, by nearest pixels; as it is otherwise. Its shape and colours stay.
Picture scaled_within(const Picture& picture, Size limit);

}  // namespace display
