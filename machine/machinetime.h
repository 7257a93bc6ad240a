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
// frames it missed. A stop of the whole process (Ctrl-Z) is different where its display says so
// (note_stop()): the frames due while it was stopped are missed, not played later, so the
// machine's time goes on from where it stood and runs through that time as it does after a late
// wake-up, without the host sleeping; the frame after the continue is then the one due at that
// moment on the file's schedule, and the file ends on time.
//
// On a time base that moves only when told (a simulation), sleeping is free and exact: the
// machine then simply sleeps it at every poll, and its own time is the base's.
#pragma once

#include <cstdint>

#include "machine/timebase.h"

namespace machine {

// The process is about to stop (SIGTSTP) and its display keeps the file's schedule across a
// stop: the next long stall that any machine sees is that stop, missed time rather than a pause.
// Async-signal-safe.
void note_stop();

class MachineTime {
public:
    // A few frames at the fastest pace (14 ms each): longer than any late wake-up of a loaded
    // host, shorter than a pause that a person would notice.
    static constexpr std::int64_t kLongestStall = 50'000'000;

    explicit MachineTime(TimeBase& base);

    std::int64_t now();
    // The machine's time moves on at once from `read`, what now() said, to `when` (not before
    // it): the answer of a poll. Counting from the poll's own reading spares it a second look at
    // the host's clock (in a browser, a call out of the program at every poll).
    void run_to(std::int64_t when, std::int64_t read);
    // Something leaves the machine: the host sleeps until its time reaches the machine's.
    void catch_up();

private:
    // A stop noted since this machine last took one.
    bool take_stop();

    TimeBase& base_;
    // The machine's time less the base's: ahead after polls, behind by a late wake-up.
    std::int64_t lead_ = 0;
    std::int64_t last_look_ = -1;  // the base's time at the last look at it, on a base that runs by itself
    unsigned stops_taken_;
};

}  // namespace machine
