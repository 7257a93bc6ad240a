#include "tools/fliview/viewsignals.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "display/terminal/terminalrestore.h"

namespace fliview {

namespace {

void end_with_status(int signal)
{
    display::restore_terminal();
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
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void end_as_default(int signal)
{
    display::restore_terminal();
    plain(signal);
    raise(signal);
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

void stop_here(int signal)
{
    int saved = errno;
    display::suspend_terminal();
    plain(signal);
    raise(signal);  // the process stops here, and goes on from here after SIGCONT
    display::terminal_continued();
    handle(signal, stop_here, SA_RESTART);
    errno = saved;
}

void continued(int)
{
    int saved = errno;
    display::terminal_continued();
    errno = saved;
}

void resized(int)
{
    int saved = errno;
    display::terminal_resized();
    errno = saved;
}

}  // namespace

void handle_signals()
{
    handle(SIGINT, end_with_status);
    handle(SIGTERM, end_with_status);
    for (int signal : {SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2})
        handle(signal, end_as_default);
    handle(SIGTSTP, stop_here, SA_RESTART);
    handle(SIGCONT, continued, SA_RESTART);
    handle(SIGWINCH, resized, SA_RESTART);
}

}  // namespace fliview
