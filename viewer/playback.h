// One file's playback as a person steers it: which frame is up, by the schedule or by hand,
// paused or running, looping or not, at which pace, and when the file is done. Frames are named
// by their place in the decoder's playback order: 0 to N - 1 for frames 1 to N, then, for a file
// with a ring frame, N for the ring frame (shown as frame 1 again) and N + 1 to 2N - 1 for
// frames 2 to N of the second pass, after which looping goes through the ring frame again. A
// file without a ring frame loops by starting again at frame 1.
//
// Nothing here decodes or draws: the caller brings the frame named by index() up after each
// change, and the time in; so the whole of it runs on a simulated clock in tests.
#pragma once

#include <cstdint>
#include <optional>

#include "viewer/schedule.h"

namespace viewer {

struct FileFacts {
    int frame_count = 1;        // 1 or more
    bool ring = false;          // whether a ring frame follows frame N
    long double step_seconds;   // from one frame to the next at the file's own pace, above 0
};

struct PlaybackStart {
    bool loop = false;
    int pace = 0;  // as Schedule's
    int frame = 1;  // the frame number to start at, clamped to 1..N
    bool paused = false;
};

class Playback {
public:
    Playback(FileFacts facts, PlaybackStart start, TimePoint now);

    // The frame up now, by its place in playback order, and its number in the file (1 to N).
    std::int64_t index() const { return index_; }
    int number() const;
    int frame_count() const { return facts_.frame_count; }
    // The frame's start in the file's own time, at the file's own pace, in seconds.
    long double time() const { return static_cast<long double>(number() - 1) * facts_.step_seconds; }
    // How many places in playback order there are: a decoder opened for passes() passes holds them all.
    int passes() const { return facts_.ring ? 2 : 1; }

    bool paused() const { return schedule_.paused(); }
    bool looping() const { return loop_; }
    int pace() const { return schedule_.pace(); }
    // The file has been shown: its last frame has stayed for its pause.
    bool done() const { return done_; }

    // Moves on by what the schedule says is due by now. Returns how many frames that skipped
    // without showing them (0 when on time).
    std::int64_t advance(TimePoint now);
    // When advance() next has something to do; nothing while paused or done.
    std::optional<TimePoint> next_deadline() const;

    void toggle_pause(TimePoint now);
    void step_on(TimePoint now);
    void step_back(TimePoint now);
    void first_frame(TimePoint now);
    void toggle_loop() { loop_ = !loop_; }
    void faster() { schedule_.set_pace(pace() + 1); }
    void slower() { schedule_.set_pace(pace() - 1); }
    void own_pace() { schedule_.set_pace(0); }

private:
    // The place after `index`, or nothing where playback ends there.
    std::optional<std::int64_t> after(std::int64_t index) const;
    std::int64_t before(std::int64_t index) const;

    FileFacts facts_;
    Schedule schedule_;
    std::int64_t index_ = 0;
    bool loop_;
    bool done_ = false;
};

}  // namespace viewer
