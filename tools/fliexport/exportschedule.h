// When each frame of an exported animation starts and how long it stays, in the output format's
// own unit (GIF: 1/100 s, WebP: 1 ms).
//
// Frame k starts at k pauses of the file, counted in the file's own exact unit (FLI: the
// player's clock units; FLC: milliseconds); the output's unit may be coarser, so each start
// is rounded to the nearest unit on its own and each delay is the difference of two rounded
// starts. The rounding is thus carried on: no start is ever more than half a unit from the
// playback schedule, however long the file. Frames due less than the minimum delay after the
// frame before are merged into the next one (the next shows what they drew), as a display
// that cannot change faster would drop them, so the animation keeps its pace.
#pragma once

#include <cstdint>
#include <vector>

#include "format/units.h"

namespace fliexport {

struct Slot {
    std::int64_t frame;  // 0-based: which frame of the file this shows
    std::int64_t start;  // in units from the start of the animation
    std::int64_t delay;  // in units, until the next slot (or the end of the pass)
};

struct Schedule {
    std::vector<Slot> slots;
    std::int64_t merged = 0;  // frames left out, their pictures shown by the slot after them
};

struct ScheduleRequest {
    int frame_count = 0;
    std::int64_t pause = 0;                           // between frames, in time_unit
    format::TimeUnit time_unit = format::kClockUnit;  // the file's own
    int units_per_second = 100;
    int min_delay_ms = 20;
    // A looping animation goes back to the first frame at the end of the pass, so its last slot
    // must last the minimum delay too; played once, the last frame always stays on the screen.
    bool looping = true;
};

// The start of frame `k` in units: k pauses of `pause` in `unit`, rounded half up.
std::int64_t start_in_units(std::int64_t k, std::int64_t pause, format::TimeUnit unit, int units_per_second);

Schedule plan_schedule(const ScheduleRequest& request);

}  // namespace fliexport
