// The terminal's answers to vumo's questions that are still on their way when vumo has to give
// the terminal back before it has read them all (a Ctrl-C or any other way out just after the
// questions went out, or a terminal that answers after the time-out): they are read and thrown
// away, up to the end of the answer to DA1, which every terminal sends last, so that none of
// them reaches the shell as typed text. Nothing here allocates, so that a signal handler may do
// it; a terminal that never ends its answers is waited for only up to a deadline.
#pragma once

#include <cstddef>
#include <cstdint>

namespace display {

// Follows the answers byte by byte, only as far as needed to see where the DA1 answer ends
// (ESC [ ? ... c, outside any string: kitty's ESC _ ... ESC \, DCS and OSC answers), and by the
// same rules as the AnswerReader (terminalanswers.h), so that it ends where the reader would.
class AnswerDrain {
public:
    // Takes the next byte; true once the DA1 answer has ended.
    bool take(char byte);
    bool ended() const { return ended_; }

private:
    enum class State { kText, kEscape, kSingleShift, kControl, kString, kStringEscape };

    State state_ = State::kText;
    char kind_ = 0;           // ']' for an OSC string, which BEL may end too
    std::size_t length_ = 0;  // of the control sequence so far
    bool private_ = false;    // it began with '?'
    char last_ = 0;           // its byte before the final one ('$' in DECRPM's answer)
    bool ended_ = false;
};

// CLOCK_MONOTONIC in nanoseconds, as a signal handler may read it.
std::int64_t monotonic_nanos();

// Reads `fd` (whose input is raw) and throws the bytes away until the DA1 answer has ended or
// no byte came before `deadline` (monotonic_nanos()); bytes already there are read even after
// the deadline. Returns whether the DA1 answer ended. Async-signal-safe.
bool drain_answers(int fd, std::int64_t deadline, AnswerDrain& drain);

}  // namespace display
