// When each frame is due: at its start in the file's own time, counted from the moment playback
// last started or went on, divided by the pace. Every deadline is worked out from that one
// moment (never from the frame before), so that no error adds up; a display that falls behind
// gets several steps due at once and shows only the last of them.
//
// The schedule knows nothing of frames or files: it counts steps. Time is handed in, so the
// same schedule runs on the host's monotonic clock and on a simulated one in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace viewer {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// The pace as a power of two: -4 is 1/16x, 0 the file's own, 4 is 16x.
inline constexpr int kSlowestPace = -4;
inline constexpr int kFastestPace = 4;

class Schedule {
public:
    // `step_seconds` is the time from one frame to the next at the file's own pace.
    explicit Schedule(long double step_seconds) : step_seconds_(step_seconds) {}

    // Starts counting now, running or paused; the frame shown now is step 0.
    void start(TimePoint now, bool paused);
    // The frame shown was put up now by hand (a step, a jump): its time starts now.
    void restart(TimePoint now) { start(now, paused_); }

    void pause(TimePoint now);
    void go_on(TimePoint now);
    bool paused() const { return paused_; }

    // Changes the pace, clamped to 1/16x..16x. The frame shown keeps the moment it was due at, so
    // a change takes effect from the next frame on.
    void set_pace(int exponent);
    int pace() const { return pace_; }

    // The steps that have come due since the last call (none while paused).
    std::int64_t take_due(TimePoint now);
    // When the next step is due; nothing while paused.
    std::optional<TimePoint> next_deadline() const;

private:
    TimePoint deadline(std::int64_t step) const;
    // Moves the anchor to the moment step `taken_` was due, counting from there.
    void reanchor();

    long double step_seconds_;
    TimePoint anchor_{};
    std::int64_t taken_ = 0;  // steps handed out since the anchor
    int pace_ = 0;
    bool paused_ = false;
    Clock::duration paused_into_{};  // while paused: how far into its time the frame shown was
};

}  // namespace viewer
