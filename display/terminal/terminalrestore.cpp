#include "display/terminal/terminalrestore.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "display/terminal/writeall.h"

namespace display {

namespace {

constexpr std::size_t kLongestSequence = 64;
// How long the way out waits for a frame in flight, and then for the terminal to take the
// restoring bytes, before it gives up: a terminal that stopped reading must not keep the
// process from ending.
constexpr int kWaitSteps = 1000;
constexpr long kWaitStepNanos = 1'000'000;
constexpr int kWriteWaitMillis = 1000;

struct Bytes {
    char data[kLongestSequence]{};
    std::atomic<std::size_t> size{0};

    void set(std::string_view bytes)
    {
        size.store(0);
        std::size_t n = bytes.size() < kLongestSequence ? bytes.size() : kLongestSequence;
        if (n > 0)
            std::memcpy(data, bytes.data(), n);
        size.store(n);
    }
};

// Everything here is lock-free atomics or written before `armed` is set, so that a signal
// handler may read it at any moment.
struct RestoreState {
    std::atomic<int> fd{-1};
    termios original{};
    Bytes sequence;
    Bytes abandon;
    std::atomic<bool> armed{false};
    std::atomic<bool> writing{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> restoring{false};
    std::atomic<bool> restored{false};
    struct sigaction previous_quit{};
    struct sigaction previous_abort{};
};

RestoreState state;

void pause_a_step()
{
    timespec step{0, kWaitStepNanos};
    nanosleep(&step, nullptr);
}

// Waits until `flag` is `value`, up to the bound; returns whether it came to that.
bool wait_for(const std::atomic<bool>& flag, bool value)
{
    for (int i = 0; i < kWaitSteps; ++i) {
        if (flag.load() == value)
            return true;
        pause_a_step();
    }
    return flag.load() == value;
}

void write_bytes(int fd, const Bytes& bytes) { write_all(fd, bytes.data, bytes.size.load(), kWriteWaitMillis); }

// SIGQUIT and SIGABRT end the process as they would have, once the terminal is restored.
void restore_and_end(int signal)
{
    restore_terminal();
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

void handle_ending_signals()
{
    struct sigaction action{};
    action.sa_handler = restore_and_end;
    sigemptyset(&action.sa_mask);
    sigaction(SIGQUIT, &action, &state.previous_quit);
    sigaction(SIGABRT, &action, &state.previous_abort);
}

sigset_t ending_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGQUIT})
        sigaddset(&set, signal);
    return set;
}

}  // namespace

bool arm_terminal_restore(const char* path, const termios& original)
{
    int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    state.original = original;
    state.sequence.set({});
    state.abandon.set({});
    state.closing.store(false);
    state.restoring.store(false);
    state.restored.store(false);
    state.fd.store(fd);
    handle_ending_signals();
    state.armed.store(true);
    return true;
}

void set_restore_sequence(std::string_view sequence, std::string_view abandon)
{
    state.sequence.set(sequence);
    state.abandon.set(abandon);
}

void restore_terminal()
{
    if (!state.armed.load())
        return;
    state.closing.store(true);
    bool whole = wait_for(state.writing, false);
    if (state.restoring.exchange(true)) {
        wait_for(state.restored, true);  // another thread is at it; this one may end the process after it
        return;
    }
    int fd = state.fd.load();
    if (!whole)
        write_bytes(fd, state.abandon);
    write_bytes(fd, state.sequence);
    tcsetattr(fd, TCSANOW, &state.original);
    state.restored.store(true);
}

void disarm_terminal_restore()
{
    if (!state.armed.exchange(false))
        return;
    sigaction(SIGQUIT, &state.previous_quit, nullptr);
    sigaction(SIGABRT, &state.previous_abort, nullptr);
    int fd = state.fd.exchange(-1);
    if (fd >= 0)
        close(fd);
}

FrameWrite::FrameWrite()
{
    sigset_t blocked = ending_signals();
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    state.writing.store(true);
    allowed_ = !state.closing.load();
}

FrameWrite::~FrameWrite()
{
    state.writing.store(false);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace display
