// The machine's own time, in the time base's nanoseconds, from which the tick count, the timer's
// count and the retrace are all read.
//
// The program waits by polling the clock and the status port in busy loops. A poll that could
// not have seen a change runs the machine's time on to the next change at once, without the host
// sleeping, so the machine's time runs ahead of the host's. The host catches up (sleeps until its
// time reaches the machine's) only before something leaves the machine: a DOS call that reaches a
// host file, a snapshot for the monitor, the program's end. The world therefore sees each frame
// at the machine's instant, at the cost of one sleep or two a frame, and however late the host
// wakes from that sleep, the lateness does not enter the machine's time: the machine goes on from
// the instant it slept to, and the next frame's wait is counted from there, so lateness never
// adds up from frame to frame. Between those moments the machine's time runs at the host's pace,
// so the program's own work takes the time it takes.
//
// Only a host that falls far behind (a stopped process, a sleeping laptop, a stall longer than
// kLongestStall) moves the machine's time on to the host's, as a PC's clock would have gone on:
// the program then sees the time jump, as after any long pause, instead of hurrying through the
// frames it missed.
//
// On a time base that moves only when told (a simulation), sleeping is free and exact: the
// machine then simply sleeps it at every poll, and its own time is the base's.
#pragma once

#include <cstdint>

#include "machine/timebase.h"

namespace machine {

class MachineTime {
public:
    // A few frames at the fastest pace (14 ms each): longer than any late wake-up of a loaded
    // host, shorter than a pause that a person would notice.
    static constexpr std::int64_t kLongestStall = 50'000'000;

    explicit MachineTime(TimeBase& base) : base_(base) {}

    std::int64_t now() const { return base_.now() + lead_; }
    // The machine's time moves on at once from `read`, what now() said, to `when` (not before
    // it): the answer of a poll. Counting from the poll's own reading spares it a second look at
    // the host's clock (in a browser, a call out of the program at every poll).
    void run_to(std::int64_t when, std::int64_t read);
    // Something leaves the machine: the host sleeps until its time reaches the machine's.
    void catch_up();

private:
    TimeBase& base_;
    // The machine's time less the base's: ahead after polls, behind by a late wake-up.
    std::int64_t lead_ = 0;
};

}  // namespace machine
