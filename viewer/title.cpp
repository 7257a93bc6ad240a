/*
 * Builds the line afresh from the playback's state at each call, so it has to be asked for again
 * after a change.
 */
#include "viewer/title.h"

#include <cstdio>

namespace viewer {

std::string pace_text(int pace)
{
    // Negating keeps the shift count from going below zero: -2 gives 1 << 2, written 1/4x.
    return pace >= 0 ? std::to_string(1 << pace) + "x" : "1/" + std::to_string(1 << -pace) + "x";
}

std::string title_of(const std::string& name, const Playback& playback)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.2Lf s", playback.time());
    std::string title = "vumo-view - " + name + " - frame " + std::to_string(playback.number()) + " of " +
                        std::to_string(playback.frame_count()) + " - " + time;
    if (playback.pace() != 0)
        title += " - " + pace_text(playback.pace());
    if (playback.paused())
        title += " - paused";
    return title;
}

}  // namespace viewer
