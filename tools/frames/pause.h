// A FLIC file has one pause for every frame. An input whose frames last differently is kept to
// its schedule by a pause that its durations are whole multiples of, each frame shown for as many
// pauses as it lasts (the repeats are empty frames, a few bytes each), and where no pause is
// exact, by the one whose worst start error is least.
#pragma once

#include <cstdint>
#include <vector>

namespace frames {

// The unit of a pause: FLC's are milliseconds; FLI's are its speed word's units of 65 clock
// units, 16640 / 1193182 s (about 13.95 ms).
enum class PauseUnit { kMillisecond, kFliSpeed };

struct Schedule {
    std::uint32_t pause = 0;              // in the unit asked for
    std::vector<std::uint32_t> repeats;   // how many pauses each frame lasts, at least 1
    double worst_error_ms = 0;            // how far any frame starts from its input time
};

double unit_ms(PauseUnit unit);

// The pause for frames of these durations (milliseconds), and how often each is shown. Among the
// pauses of at least 10 ms (and any one pause that every frame lasts exactly), the one whose
// worst start error is least, the longest of those that are equally good; a pause that would
// make more than `max_frames` frames is not taken while a coarser one fits. Every frame is shown
// once at least. Frames of one duration keep it as the pause (to the nearest unit).
Schedule choose_pause(const std::vector<std::uint32_t>& durations_ms, PauseUnit unit, std::size_t max_frames);

}  // namespace frames
