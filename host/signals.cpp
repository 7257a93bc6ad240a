#include "host/signals.h"

#include <csignal>

#include <unistd.h>

#include "display/terminal/terminalrestore.h"

namespace host {

namespace {

void end_on_signal(int signal)
{
    display::restore_terminal();
    _exit(128 + signal);
}

}  // namespace

// At once means at once: no frame is finished, no window waits, whichever thread gets the signal.
// Only a frame already on its way to the terminal goes out whole, so that the terminal is left
// no half escape sequence, and gets its settings back.
void end_on_signals()
{
    struct sigaction action{};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace host
