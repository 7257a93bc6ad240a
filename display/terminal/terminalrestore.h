// How the terminal gets its settings back on every way out of the program, and while the
// program is stopped: at its end, from the handlers of the signals that end it (installed by the
// host start-up, host/signals.h), and before a stop by Ctrl-Z, after which it is taken again.
//
// Everything a way out needs is prepared beforehand: the terminal's own settings, the settings
// for drawing, a descriptor that never blocks, and the bytes to write. A way out taken while the
// terminal's answers to vumo's questions are on their way reads them first, for a bounded time. The functions marked
// async-signal-safe only write, set the settings, read atomics and wait, all of which a signal
// handler may do. A frame being written is let through whole first when it ends within a bound;
// after that the writer is told to give up at once, so a terminal that stopped reading cannot
// keep the process from ending. Whatever the terminal has received, the way out first ends any
// escape sequence cut short (CAN, then ST) and then writes the restoring bytes.
//
// A process that is not in the terminal's foreground (sent to the background with `bg`) does
// not own the terminal: no way out then writes to it or touches its settings.
#pragma once

#include <atomic>
#include <chrono>
#include <string_view>

#include <termios.h>

namespace display {

// From now on, every way out sets `original` again on the terminal at `path`; `playing` is what
// the terminal is given again after a stop. Returns false when the terminal cannot be opened
// for that, and nothing is armed.
bool arm_terminal_restore(const char* path, const termios& original, const termios& playing);
// What every way out writes before the settings are restored (each at most 64 bytes):
// `sequence` always (the colours reset, the cursor shown), and before it `cut` where a frame was
// cut short (what ends the drawing's own unfinished command, and the cursor back below the
// picture).
void set_restore_sequence(std::string_view sequence, std::string_view cut = {});
// The questions to the terminal are about to go out: until terminal_answers_read(), every way
// out first reads their answers, up to the end of the last one or for `within` from now at most,
// and throws away what is in the terminal's input (answerdrain.h), so that no answer is left for
// the shell to read.
void expect_terminal_answers(std::chrono::milliseconds within);
// Every answer has been read.
void terminal_answers_read();
// Not every answer has been read: the same as a way out does, now.
void take_terminal_answers();
// Restores the terminal once, if armed, and lets no frame start after it. Async-signal-safe.
void restore_terminal();
// The same at the program's end, when every frame and line went out whole.
void restore_terminal_at_end();
// After a restore, or when the terminal was never used after all: back to no restore.
void disarm_terminal_restore();

// Before the process stops (SIGTSTP): the terminal gets its settings and its cursor back, and no
// frame is drawn until the process goes on; the machine is told that the time of the stop is
// missed frames (machine::note_stop). Async-signal-safe.
void suspend_terminal();
// The process goes on after a stop (SIGCONT), or the terminal changed its size (SIGWINCH): the
// writer is woken to see to it. Async-signal-safe.
void terminal_continued();
void terminal_resized();

// The writer's side. `fd` is written a byte whenever the writer should look at the events.
void set_terminal_wake(int fd);
struct TerminalEvents {
    bool continued = false;
    bool resized = false;
};
TerminalEvents take_terminal_events();
// Whether the writer has something to see to before it draws: a continue or a change of size
// not taken yet, or a stop on its way.
bool terminal_events_waiting();
// Whether this process is in the terminal's foreground, so that it may draw.
bool terminal_in_foreground();
// After a stop: the drawing settings again, if this process is in the foreground.
bool take_terminal_again();
// Set while a way out wants the frame being written to be given up at once.
const std::atomic<bool>& frame_abandoned();

// One frame's write: while it lives, a way out waits for it (up to a bound).
class FrameWrite {
public:
    FrameWrite();
    ~FrameWrite();
    FrameWrite(const FrameWrite&) = delete;
    FrameWrite& operator=(const FrameWrite&) = delete;
    // False once the terminal is being restored or is stopped: the frame must not be written.
    bool allowed() const { return allowed_; }
    // The frame went out whole.
    void done() { done_ = true; }

private:
    bool allowed_ = false;
    bool done_ = false;
};

}  // namespace display
