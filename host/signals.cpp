#include "host/signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "display/terminal/terminalrestore.h"
#include "display/terminal/terminalstops.h"

namespace host {

namespace {

// The signal that is ending the process, once a handler has started to; 0 before.
std::atomic<int> ending{0};
struct sigaction before_fault[NSIG];

// Signals that end the process by default and are raised again after the restore, besides the
// real-time ones.
constexpr int kEndingByDefault[] = {SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                    SIGPROF, SIGXCPU, SIGXFSZ, SIGABRT, SIGIO,   SIGPWR,  SIGSTKFLT};
// Faults, caused by the instruction that a thread runs.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS};

void set_plain(int signal)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
}

void unblock(int signal)
{
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// At once means at once: no frame is finished, no window waits, whichever thread gets the
// signal. Only a frame already on its way to the terminal may go out whole first.
void end_with_status(int signal)
{
    ending.store(signal);
    display::restore_terminal();
    _exit(128 + signal);
}

void end_as_default(int signal)
{
    ending.store(signal);
    display::restore_terminal();
    set_plain(signal);
    unblock(signal);
    raise(signal);
    _exit(128 + signal);  // not reached: the default action ends the process
}

// The fault's own handler (or the default) gets it: a fault caused here happens again as this
// handler returns; one sent by another process is sent again.
void end_on_fault(int signal, siginfo_t* info, void*)
{
    ending.store(signal);
    display::restore_terminal();
    sigaction(signal, &before_fault[signal], nullptr);
    if (info == nullptr || info->si_code <= 0)
        raise(signal);
}

void handle(int signal, void (*handler)(int), int flags = 0)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

void end_on_signals()
{
    handle(SIGINT, end_with_status);
    handle(SIGTERM, end_with_status);
    for (int signal : kEndingByDefault)
        handle(signal, end_as_default);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        handle(signal, end_as_default);
    for (int signal : kFaults) {
        struct sigaction action {};
        action.sa_sigaction = end_on_fault;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &before_fault[signal]);
    }
    display::handle_terminal_stops();
}

void wait_for_ending_signal()
{
    if (ending.load() == 0)
        return;
    for (;;)
        pause();
}

}  // namespace host
