#include "tools/toolsupport/temporaries.h"

#include <atomic>
#include <cerrno>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

namespace toolsupport {

namespace {

// A signal handler may only read lock-free atomics and call async-signal-safe functions such as
// unlink, so the names are a fixed table of atomic pointers. The most a conversion holds is one
// PNG per frame, at most 65,535 (an FLC file's count is 16 bits), so the table holds 16 of the
// longest conversions at once; beyond that, a conversion that finds no room fails with its own
// message and the others go on. The table's pages cost nothing until they are used.
constexpr std::size_t kMostHeld = 16 * 65536;
std::atomic<const char*> held_names[kMostHeld];
static_assert(std::atomic<const char*>::is_always_lock_free);

// Outside the handler, under the lock: how many names are held, and where the search for a
// free slot starts.
std::mutex holding;
std::size_t held_count = 0;
std::size_t next_free = 0;

// Every signal whose default action ends the process: those that come from outside (a key, a
// timer, kill, a closed pipe) and the real-time ones, and the faults of the code itself. A
// temporary is removed however the run ends, but for SIGKILL, which no process can catch.
constexpr int kEndingSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGABRT, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};

// Threads inside an EndingSignalsDeferred: a handler on another thread waits until they are out,
// so that it finds a temporary made there already held, and a group of renames whole.
std::atomic<int> deferring{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Set by a handler before it waits for those threads: from then on no thread makes or renames a
// file, since the process ends once the handler has removed what is held, and a temporary made
// by another thread in between would be left behind.
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction actions_before[NSIG];
bool caught[NSIG];

void remove_held()
{
    for (std::atomic<const char*>& slot : held_names) {
        if (const char* name = slot.load())
            unlink(name);
    }
}

bool is_fault(int signal_number)
{
    for (int fault : kFaults)
        if (fault == signal_number)
            return true;
    return false;
}

// The action the tool had before takes the signal: a signal sent is raised again, and as the
// signal is blocked while its handler runs, the raise is taken once the handler returns; a
// fault of the code happens again as the faulting instruction runs again.
extern "C" void remove_held_and_end(int signal_number, siginfo_t* info, void*)
{
    int saved_errno = errno;
    ending.store(true);
    // A fault may come from inside such a thread itself, which would then never come out.
    while (!is_fault(signal_number) && deferring.load() > 0) {
    }
    remove_held();
    if (signal_number > 0 && signal_number < NSIG && caught[signal_number]) {
        sigaction(signal_number, &actions_before[signal_number], nullptr);
        if (!is_fault(signal_number) || info == nullptr || info->si_code <= 0)
            raise(signal_number);
    }
    errno = saved_errno;
}

template <class Use>
void for_each_ending_signal(Use use)
{
    for (int signal_number : kEndingSignals)
        use(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        use(signal_number);
    for (int signal_number : kFaults)
        use(signal_number);
}

void catch_ending_signals()
{
    struct sigaction action = {};
    action.sa_sigaction = remove_held_and_end;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for_each_ending_signal([&](int signal_number) {
        sigaction(signal_number, nullptr, &actions_before[signal_number]);
        // An ignored signal stays ignored, and one that the tool handles itself is its own.
        caught[signal_number] = actions_before[signal_number].sa_handler == SIG_DFL &&
                                (actions_before[signal_number].sa_flags & SA_SIGINFO) == 0;
        if (caught[signal_number])
            sigaction(signal_number, &action, nullptr);
    });
}

void restore_ending_signals()
{
    for_each_ending_signal([](int signal_number) {
        if (caught[signal_number])
            sigaction(signal_number, &actions_before[signal_number], nullptr);
        caught[signal_number] = false;
    });
}

// Faults are left out: one cannot wait, and a fault while it is blocked ends the process at once.
sigset_t ending_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for_each_ending_signal([&](int signal_number) {
        if (!is_fault(signal_number))
            sigaddset(&set, signal_number);
    });
    return set;
}

}  // namespace

bool HeldTemporary::hold(const char* name)
{
    release();
    std::lock_guard lock(holding);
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
    std::lock_guard lock(holding);
    held_names[slot_].store(nullptr);
    slot_ = kNone;
    if (--held_count == 0)
        restore_ending_signals();
}

EndingSignalsDeferred::EndingSignalsDeferred()
{
    sigset_t set = ending_signals();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
    deferring.fetch_add(1);
    // A handler that has begun to end the process makes this thread wait for the end, with its
    // signals blocked, rather than make a file the handler would never see. Both sides write
    // before they read, so either the handler sees this thread inside, and waits for it, or this
    // thread sees the handler.
    if (ending.load()) {
        deferring.fetch_sub(1);
        for (;;)
            pause();
    }
}

EndingSignalsDeferred::~EndingSignalsDeferred()
{
    deferring.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace toolsupport
