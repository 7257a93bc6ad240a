// The first pass over a run's inputs, and the pause it leads to: how long each frame lasts (and,
// where one palette serves every frame, all their colours), then the pause of the file and how
// many times each frame is shown, so that the inputs' schedule is kept.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/fliwrite/fliwrite_options.h"
#include "tools/frames/input.h"
#include "tools/frames/pause.h"
#include "tools/frames/recolour.h"

namespace fliwrite {

struct Survey {
    std::vector<std::optional<std::uint32_t>> durations;
    std::optional<std::uint16_t> one_fli_speed;  // every frame's, where all are FLI frames of one speed
};

// Raw pictures have no times, and a pipe of them is read once only, so they are not surveyed.
// Past `most` frames it stops and gives what it has, which is then too many.
Survey survey(const Options& options, const std::vector<frames::Input>& inputs, frames::Recolour& recolour,
              std::size_t most);

// The pause, in the output's unit (FLC: ms; FLI: speed), and how many times each of `frames` is
// shown; `most` frames at most where the inputs' times allow. A line on standard error says how
// far starts move where the inputs' times cannot be kept.
frames::Schedule schedule_for(const Options& options, const Survey& survey, bool flc, std::size_t frames,
                              std::size_t most);

}  // namespace fliwrite
