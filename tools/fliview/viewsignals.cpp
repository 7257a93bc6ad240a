/*
 * Routes ending signals through handlers that restore the terminal first, then leave one of two
 * ways: with an exit status, or by the signal's own default action.
 */
#include "tools/fliview/viewsignals.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "display/terminal/terminalrestore.h"
#include "display/terminal/terminalstops.h"

namespace fliview {

namespace {

void end_with_status(int signal)
{
    display::restore_terminal();
    // _exit() skips destructors and atexit handlers, which must not run inside a signal handler;
    // SIGINT, 2, gives 130.
    _exit(128 + signal);
}

void plain(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // A signal is blocked while its handler runs, so without this raise() would leave it pending.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void end_as_default(int signal)
{
    display::restore_terminal();
    plain(signal);
    raise(signal);
    // Reached only if the raised signal did not end the process.
    _exit(128 + signal);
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

void handle_signals()
{
    handle(SIGINT, end_with_status);
    handle(SIGTERM, end_with_status);
    for (int signal : {SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2})
        handle(signal, end_as_default);
    display::handle_terminal_stops();
}

}  // namespace fliview
