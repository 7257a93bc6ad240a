// The line that names what the viewer shows: the window's title, the terminal's status line.
#pragma once

#include <string>

#include "viewer/playback.h"

namespace viewer {

// "vumo-view - NAME - frame K of N - T s", then the pace where it is not the file's own and
// "paused" while paused. `name` is shown as it is: the caller makes it safe to show.
std::string title_of(const std::string& name, const Playback& playback);

// The pace as it is written: "2x", "1/4x".
std::string pace_text(int pace);

}  // namespace viewer
