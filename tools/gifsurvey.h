// The pass before a GIF is written, which counts its colours (the table comes first in the
// file) and keeps every frame's change, so that the GIF is written without decoding the file
// again; a file whose changes pass a memory budget is decoded again instead.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "animation/animation.h"
#include "exportschedule.h"
#include "framechange.h"
#include "gifpalette.h"

namespace fliexport {

struct GifSurvey {
    GifPalette palette;
    bool kept = false;                // the whole animation is in `changes`
    std::vector<FrameChange> changes;  // the frames the schedule shows, with their delays
};

inline constexpr std::size_t kKeptChangeBytes = std::size_t{256} << 20;

// `progress` is told each frame's index as it is decoded. A file that fails leaves the survey
// not kept, for the export's own pass to report.
GifSurvey survey_gif(vumo::Animation& animation, const Schedule& schedule,
                     const std::function<void(std::int64_t)>& progress, std::size_t budget = kKeptChangeBytes);

}  // namespace fliexport
