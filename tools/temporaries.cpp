#include "temporaries.h"

#include <atomic>
#include <cerrno>
#include <iterator>

#include <unistd.h>

namespace toolsupport {

namespace {

// A signal handler may only read lock-free atomics and call async-signal-safe functions such as
// unlink, so the names are a fixed table of atomic pointers. The most a run holds is one PNG per
// frame, and a FLI file's frame count is a signed 16-bit field.
constexpr std::size_t kMostHeld = 32768;
std::atomic<const char*> held_names[kMostHeld];
static_assert(std::atomic<const char*>::is_always_lock_free);

std::size_t held_count = 0;  // read outside the handler only
std::size_t next_free = 0;   // where the search for a free slot starts

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction actions_before[std::size(kEndingSignals)];

extern "C" void remove_held_and_end(int signal_number)
{
    int saved_errno = errno;
    for (std::atomic<const char*>& slot : held_names) {
        if (const char* name = slot.load())
            unlink(name);
    }
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        // The signal is blocked while its handler runs, so the raise is taken by the action
        // restored here once the handler returns.
        if (kEndingSignals[i] == signal_number) {
            sigaction(signal_number, &actions_before[i], nullptr);
            raise(signal_number);
        }
    }
    errno = saved_errno;
}

void catch_ending_signals()
{
    struct sigaction action = {};
    action.sa_handler = remove_held_and_end;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], nullptr, &actions_before[i]);
        if (actions_before[i].sa_handler != SIG_IGN)
            sigaction(kEndingSignals[i], &action, nullptr);
    }
}

void restore_ending_signals()
{
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        sigaction(kEndingSignals[i], &actions_before[i], nullptr);
}

sigset_t ending_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kEndingSignals)
        sigaddset(&set, signal_number);
    return set;
}

}  // namespace

bool HeldTemporary::hold(const char* name)
{
    release();
    for (std::size_t i = 0; i < kMostHeld; ++i) {
        std::size_t slot = (next_free + i) % kMostHeld;
        const char* empty = nullptr;
        if (held_names[slot].compare_exchange_strong(empty, name)) {
            slot_ = slot;
            next_free = (slot + 1) % kMostHeld;
            if (held_count++ == 0)
                catch_ending_signals();
            return true;
        }
    }
    return false;
}

void HeldTemporary::release()
{
    if (slot_ == kNone)
        return;
    held_names[slot_].store(nullptr);
    slot_ = kNone;
    if (--held_count == 0)
        restore_ending_signals();
}

EndingSignalsDeferred::EndingSignalsDeferred()
{
    sigset_t set = ending_signals();
    sigprocmask(SIG_BLOCK, &set, &before_);
}

EndingSignalsDeferred::~EndingSignalsDeferred() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace toolsupport
