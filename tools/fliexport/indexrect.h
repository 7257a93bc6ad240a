// The smallest rectangle outside which two pictures of colour indices, `width` x `height` in
// rows from the top, hold the same indices; empty when they are the same. Rows are compared
// eight pixels at a time, since in an animation most of a picture stays as it was.
#pragma once

#include <cstdint>

#include "tools/fliexport/changedrect.h"

namespace fliexport {

Rect changed_indices(const std::uint8_t* before, const std::uint8_t* after, int width, int height);

}  // namespace fliexport
