#include "display/terminal/terminalrestore.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "display/terminal/answerdrain.h"
#include "hostio/writeall.h"
#include "machine/machinetime.h"

namespace display {

namespace {

constexpr std::size_t kLongestSequence = 64;
// How long a way out lets a frame in flight go on before it tells the writer to give up, then
// how long it waits for the writer to have given up, and for the terminal to take the restoring
// bytes: a terminal that stopped reading must not keep the process from ending.
constexpr int kWholeFrameSteps = 1000;
constexpr int kGiveUpSteps = 200;
constexpr long kWaitStepNanos = 1'000'000;
constexpr int kWriteWaitMillis = 1000;
// CAN ends a control sequence cut short, and a sixel string too; ST ends a kitty string (and is
// nothing on its own). A cut UTF-8 character is ended by either.
constexpr char kCutShort[] = "\x18\x1b\\";

// Two slots: a new sequence is written into the one not in use and then published, so that a
// handler running on another thread at that moment reads the old sequence whole, never a mix.
struct Bytes {
    char data[2][kLongestSequence]{};
    std::atomic<std::size_t> size[2]{};
    std::atomic<int> current{0};

    void set(std::string_view bytes)
    {
        int next = 1 - current.load();
        std::size_t n = bytes.size() < kLongestSequence ? bytes.size() : kLongestSequence;
        if (n > 0)
            std::memcpy(data[next], bytes.data(), n);
        size[next].store(n);
        current.store(next);
    }
    std::string_view view() const
    {
        int c = current.load();
        return {data[c], size[c].load()};
    }
};

// Everything here is lock-free atomics or written before `armed` is set, so that a signal
// handler may read it at any moment.
struct RestoreState {
    std::atomic<int> fd{-1};
    std::atomic<int> wake{-1};
    termios original{};
    termios playing{};
    Bytes sequence;
    Bytes cut;
    std::atomic<bool> armed{false};
    std::atomic<bool> writing{false};
    std::atomic<bool> closing{false};  // no frame, ever again
    std::atomic<bool> paused{false};   // no frame until the process goes on
    std::atomic<bool> abandon{false};
    std::atomic<bool> cut_short{false};  // a frame's write stopped before its end
    std::atomic<bool> restoring{false};
    std::atomic<bool> restored{false};
    std::atomic<bool> continued{false};
    std::atomic<bool> resized{false};
    std::atomic<bool> answers_due{false};  // questions went out whose answers have not all been read
    std::atomic<std::int64_t> answers_deadline{0};
};

RestoreState state;

void pause_a_step()
{
    timespec step{0, kWaitStepNanos};
    nanosleep(&step, nullptr);
}

// Waits until `flag` is `value`, up to `steps` steps; returns whether it came to that.
bool wait_for(const std::atomic<bool>& flag, bool value, int steps)
{
    for (int i = 0; i < steps; ++i) {
        if (flag.load() == value)
            return true;
        pause_a_step();
    }
    return flag.load() == value;
}

// A frame in flight goes out whole if it can within the bound; otherwise its writer gives up.
void let_frame_through()
{
    if (wait_for(state.writing, false, kWholeFrameSteps))
        return;
    state.abandon.store(true);
    if (!wait_for(state.writing, false, kGiveUpSteps))
        state.cut_short.store(true);
}

bool owns_terminal(int fd) { return fd >= 0 && tcgetpgrp(fd) == getpgrp(); }

void write_bytes(int fd, std::string_view bytes) { hostio::write_all(fd, bytes, kWriteWaitMillis); }

// Answers still on their way are read up to their end (or the deadline) and thrown away with
// whatever else is in the terminal's input, so that the shell never reads them as typed text.
void take_outstanding_answers(int fd)
{
    if (!state.answers_due.exchange(false))
        return;
    AnswerDrain drain;
    drain_answers(fd, state.answers_deadline.load(), drain);
    tcflush(fd, TCIFLUSH);
}

// The terminal as it was, if this process still owns it: whatever was cut short ended, the
// restoring bytes, the settings.
void give_back(bool cut_short)
{
    int fd = state.fd.load();
    if (!owns_terminal(fd))
        return;
    take_outstanding_answers(fd);
    if (cut_short)
        write_bytes(fd, std::string_view(kCutShort, sizeof kCutShort - 1));
    if (cut_short && state.cut_short.load())
        write_bytes(fd, state.cut.view());
    write_bytes(fd, state.sequence.view());
    tcsetattr(fd, TCSANOW, &state.original);
}

void restore_once(bool cut_short)
{
    if (!state.armed.load())
        return;
    state.closing.store(true);
    if (cut_short)
        let_frame_through();
    if (state.restoring.exchange(true)) {
        wait_for(state.restored, true,
                 kWholeFrameSteps);  // another thread is at it; this one may end the process after it
        return;
    }
    int saved = errno;
    give_back(cut_short);
    errno = saved;
    state.restored.store(true);
}

void wake_writer()
{
    int fd = state.wake.load();
    if (fd < 0)
        return;
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(fd, &byte, 1);  // a full pipe has a wake-up in it already
    errno = saved;
}

}  // namespace

bool arm_terminal_restore(const char* path, const termios& original, const termios& playing)
{
    // Read too: a way out reads the answers to questions still on their way.
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    state.original = original;
    state.playing = playing;
    state.sequence.set({});
    state.cut.set({});
    for (auto* flag : {&state.closing, &state.paused, &state.abandon, &state.cut_short, &state.restoring,
                       &state.restored, &state.continued, &state.resized, &state.answers_due})
        flag->store(false);
    state.fd.store(fd);
    state.armed.store(true);
    return true;
}

void set_restore_sequence(std::string_view sequence, std::string_view cut)
{
    state.sequence.set(sequence);
    state.cut.set(cut);
}

void expect_terminal_answers(std::chrono::milliseconds within)
{
    state.answers_deadline.store(monotonic_nanos() +
                                 std::chrono::duration_cast<std::chrono::nanoseconds>(within).count());
    state.answers_due.store(true);
}

void terminal_answers_read() { state.answers_due.store(false); }

void take_terminal_answers()
{
    int fd = state.fd.load();
    if (fd >= 0 && state.armed.load())
        take_outstanding_answers(fd);
    state.answers_due.store(false);
}

void restore_terminal() { restore_once(true); }

void restore_terminal_at_end() { restore_once(false); }

void disarm_terminal_restore()
{
    if (!state.armed.exchange(false))
        return;
    int fd = state.fd.exchange(-1);
    if (fd >= 0)
        close(fd);
}

void suspend_terminal()
{
    if (!state.armed.load() || state.closing.load())
        return;
    // The frames due while the process is stopped are missed, as a slow terminal's are: after
    // the continue the file goes on with the frame due then, and ends on time.
    machine::note_stop();
    state.paused.store(true);
    let_frame_through();
    int saved = errno;
    give_back(true);
    errno = saved;
}

void terminal_continued()
{
    if (!state.armed.load())
        return;
    state.abandon.store(false);
    state.cut_short.store(false);  // the writer redraws the whole frame
    state.paused.store(false);
    state.continued.store(true);
    wake_writer();
}

void terminal_resized()
{
    if (!state.armed.load())
        return;
    state.resized.store(true);
    wake_writer();
}

void set_terminal_wake(int fd) { state.wake.store(fd); }

TerminalEvents take_terminal_events()
{
    TerminalEvents events;
    events.continued = state.continued.exchange(false);
    events.resized = state.resized.exchange(false);
    return events;
}

bool terminal_events_waiting() { return state.continued.load() || state.resized.load() || state.paused.load(); }

bool terminal_in_foreground() { return owns_terminal(state.fd.load()); }

bool take_terminal_again()
{
    int fd = state.fd.load();
    return !state.closing.load() && owns_terminal(fd) && tcsetattr(fd, TCSANOW, &state.playing) == 0;
}

const std::atomic<bool>& frame_abandoned() { return state.abandon; }

FrameWrite::FrameWrite()
{
    state.writing.store(true);
    allowed_ = !state.closing.load() && !state.paused.load();
}

FrameWrite::~FrameWrite()
{
    if (allowed_ && !done_)
        state.cut_short.store(true);
    state.writing.store(false);
}

}  // namespace display
