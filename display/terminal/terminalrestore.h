// How the terminal gets its settings back on every way out of the program: at its end, on
// SIGINT and SIGTERM (whose handler in the host start-up calls restore_terminal() before it
// ends the process), and on SIGQUIT and SIGABRT, whose handlers are installed here while the
// terminal is in use and end the process as those signals do.
//
// Everything the way out needs is prepared beforehand: the terminal's own settings, a
// descriptor that never blocks, and the bytes to write. restore_terminal() only writes, sets
// the settings and waits, all of which may be done in a signal handler. A frame being written
// is let through whole first, so that the terminal never gets half an escape sequence: while a
// FrameWrite lives, its thread does not take these signals, and restore_terminal() on another
// thread waits for it (up to a bound, in case the terminal has stopped reading).
#pragma once

#include <string_view>

#include <signal.h>
#include <termios.h>

namespace display {

// From now on, every way out sets `original` again on the terminal at `path`. Returns false
// when the terminal cannot be opened for that, and nothing is armed.
bool arm_terminal_restore(const char* path, const termios& original);
// What the way out writes before the settings are restored: `sequence` always, and before it
// `abandon` when the frame being written could not be waited for. Each fits in 64 bytes.
void set_restore_sequence(std::string_view sequence, std::string_view abandon);
// Restores the terminal once, if armed, and lets no frame start after it. Async-signal-safe.
void restore_terminal();
// After restore_terminal(), or when the terminal was never used after all: back to no restore.
void disarm_terminal_restore();

// One frame's write: while it lives, its thread takes none of the signals that end the
// program, and a restore waits for it.
class FrameWrite {
public:
    FrameWrite();
    ~FrameWrite();
    FrameWrite(const FrameWrite&) = delete;
    FrameWrite& operator=(const FrameWrite&) = delete;
    // False once the terminal is being restored: the frame must not be written.
    bool allowed() const { return allowed_; }

private:
    sigset_t previous_{};
    bool allowed_ = false;
};

}  // namespace display
