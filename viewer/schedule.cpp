/*
 * Counts steps from an anchor moment: deadline() turns a step number into a time, and take_due()
 * does the reverse and remembers what it handed out. Pausing stores the time spent in the current
 * frame, and going on moves the anchor back by that much.
 */
#include "viewer/schedule.h"

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

long double pace_factor(int exponent) { return std::ldexp(1.0L, exponent); }

}  // namespace

void Schedule::start(TimePoint now, bool paused)
{
    anchor_ = now;
    taken_ = 0;
    paused_ = paused;
    paused_into_ = {};
}

TimePoint Schedule::deadline(std::int64_t step) const
{
    // With steps of 0.1 s at pace 1 (twice as fast), step 3 falls 0.15 s after the anchor.
    long double seconds = static_cast<long double>(step) * step_seconds_ / pace_factor(pace_);
    auto ticks = std::llroundl(seconds * Clock::period::den / Clock::period::num);
    return anchor_ + Clock::duration(ticks);
}

void Schedule::reanchor()
{
    anchor_ = deadline(taken_);
    taken_ = 0;
}

void Schedule::pause(TimePoint now)
{
    if (paused_)
        return;
    paused_into_ = std::max(Clock::duration{}, now - deadline(taken_));
    paused_ = true;
}

void Schedule::go_on(TimePoint now)
{
    if (!paused_)
        return;
    // A frame paused 30 ms into its 100 ms is due to end 70 ms after going on.
    anchor_ = now - paused_into_;
    taken_ = 0;
    paused_ = false;
}

void Schedule::set_pace(int exponent)
{
    exponent = std::clamp(exponent, kSlowestPace, kFastestPace);
    // 40 ms spent at pace 0 become 20 ms at pace 1, the same share of a frame half as long.
    if (paused_) {
        // The part of the frame's time already spent is spent at the old pace.
        paused_into_ = Clock::duration(static_cast<Clock::rep>(static_cast<long double>(paused_into_.count()) *
                                                               pace_factor(pace_) / pace_factor(exponent)));
    } else {
        // Must run before pace_ changes, because deadline() reads it and the taken step was due at
        // the old pace.
        reanchor();
    }
    pace_ = exponent;
}

std::int64_t Schedule::take_due(TimePoint now)
{
    if (paused_ || now < deadline(taken_ + 1))
        return 0;
    long double elapsed = std::chrono::duration<long double>(now - anchor_).count();
    auto due = static_cast<std::int64_t>(std::floor(elapsed * pace_factor(pace_) / step_seconds_));
    // Rounding to the clock's ticks can put a deadline a tick either side of the exact count.
    while (deadline(due + 1) <= now)
        ++due;
    while (due > taken_ && deadline(due) > now)
        --due;
    std::int64_t steps = due - taken_;
    taken_ = due;
    return std::max<std::int64_t>(steps, 0);
}

std::optional<TimePoint> Schedule::next_deadline() const
{
    if (paused_)
        return std::nullopt;
    return deadline(taken_ + 1);
}

}  // namespace viewer
