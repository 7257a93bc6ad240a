/*
 * Moves one index through playback order, by the steps the schedule reports due or by hand.
 * advance() walks the due steps through after(), which settles wrapping and the end, and
 * next_deadline() gives the time of the next step. Moves by hand also restart the schedule, so
 * time counts from the frame now up.
 */
#include "viewer/playback.h"

#include <algorithm>

namespace viewer {

Playback::Playback(FileFacts facts, PlaybackStart start, TimePoint now)
    : facts_(facts), schedule_(facts.step_seconds), index_(std::clamp(start.frame, 1, facts.frame_count) - 1),
      loop_(start.loop)
{
    schedule_.set_pace(start.pace);
    schedule_.start(now, start.paused);
}

int Playback::number() const
{
    std::int64_t n = facts_.frame_count;
    if (index_ < n)
        return static_cast<int>(index_ + 1);
    return static_cast<int>(index_ - n + 1);  // the ring frame is frame 1 again
}

std::optional<std::int64_t> Playback::after(std::int64_t index) const
{
    std::int64_t n = facts_.frame_count;
    // Both passes end on frame N. With N = 5 and a ring frame, looping leads from 4 and from 9
    // alike to 5.
    bool last = index == n - 1 || index == 2 * n - 1;
    if (!last)
        return index + 1;
    if (!loop_)
        return std::nullopt;
    return facts_.ring ? n : 0;
}

std::int64_t Playback::before(std::int64_t index) const
{
    if (index > 0)
        return index - 1;
    return loop_ ? facts_.frame_count - 1 : 0;
}

std::int64_t Playback::advance(TimePoint now)
{
    if (done_)
        return 0;
    std::int64_t due = schedule_.take_due(now);
    std::int64_t n = facts_.frame_count;
    std::int64_t moved = 0;
    while (moved < due) {
        std::optional<std::int64_t> next = after(index_);
        if (!next) {
            done_ = true;
            break;
        }
        index_ = *next;
        ++moved;
        // Where looping has come round to a lap that repeats, whole laps late come to nothing.
        bool repeating = !facts_.ring || index_ >= n;
        // With N = 10, no ring, index 0 and 35 steps due, the first step leaves 34; 30 are dropped
        // as whole laps and 4 more are walked, ending at index 5.
        if (loop_ && repeating && due - moved > n)
            moved += (due - moved) / n * n;
    }
    if (done_ && moved > 0) {
        // Reached the last frame late: it still stays up for its whole pause.
        done_ = false;
        // Restarting drops the steps still overdue, so done_ is set for good only by a later call
        // that finds the last frame already up.
        schedule_.restart(now);
    }
    return moved > 0 ? moved - 1 : 0;
}

std::optional<TimePoint> Playback::next_deadline() const
{
    if (done_)
        return std::nullopt;
    return schedule_.next_deadline();
}

void Playback::toggle_pause(TimePoint now)
{
    if (schedule_.paused())
        schedule_.go_on(now);
    else
        schedule_.pause(now);
}

void Playback::step_on(TimePoint now)
{
    // Pausing first matters: restart() keeps the paused state and only clears the time spent.
    schedule_.pause(now);
    if (std::optional<std::int64_t> next = after(index_))
        index_ = *next;
    schedule_.restart(now);
}

void Playback::step_back(TimePoint now)
{
    schedule_.pause(now);
    index_ = before(index_);
    schedule_.restart(now);
}

void Playback::first_frame(TimePoint now)
{
    index_ = 0;
    schedule_.restart(now);
}

}  // namespace viewer
