// The host's entry: boots the stand-in PC with the host's clock and display and runs vumo on it.
//
// The program runs on a thread of its own from the start, so that its usage lines never wait for
// the display; the main thread meanwhile opens the window, which SDL wants done there, and then
// shows the program's frames. Exit statuses besides the program's own:
//   128 + signal  SIGINT or SIGTERM, at any moment (the other signals that end a process end
//                 it as they would, after the terminal is restored: host/signals.h)
//   130           the window was closed (or destroyed by another client) while the program was
//                 still playing, as an interrupt from the keyboard would have ended it
//   1             the connection to the X server was lost, said on standard error
//                 (display/window/xwindowloss.h)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "display/displaychoice.h"
#include "display/terminal/terminalmonitor.h"
#include "display/window/sdlmonitor.h"
#include "host/program.h"
#include "host/signals.h"
#include "host/standardfds.h"
#include "host/startup.h"
#include "machine/machine.h"
#include "machine/timebase.h"

namespace {

constexpr int kClosedDuringPlayback = 128 + SIGINT;

// Ends the process while the other thread may still be busy; the program writes its output in
// whole lines straight to the descriptor (DOS's standard output), so all of it has been written
// already.
[[noreturn]] void end_process(int status)
{
    host::wait_for_ending_signal();
    std::fflush(stdout);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv)
{
    host::open_standard_descriptors();
    // Whatever a library writes on standard output is seen line by line, as the program's lines
    // are, even while the picture stays up.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    host::end_on_signals();
    std::vector<std::string> words(argv, argv + argc);
    machine::HostTimeBase time;
    display::SdlMonitor monitor;
    // Where no window can be shown, the terminal on standard output may be the display.
    display::TerminalMonitor terminal;
    display::DisplayChoice display(monitor, terminal);
    machine::Machine pc(time, display);
    int status = 0;
    std::thread program([&] {
        machine::Installed installed(pc);
        status = host::run_program(pc, words, vumo::main);
        terminal.program_ended();
        // No frame was shown, so no window will appear: nothing is left to wait for.
        if (!monitor.program_ended())
            end_process(status);
    });
    bool window_ready = monitor.open();
    if (window_ready && monitor.run() == display::SdlMonitor::Ending::kClosed)
        end_process(kClosedDuringPlayback);
    program.join();
    if (window_ready)
        monitor.hold();
    host::wait_for_ending_signal();
    return status;
}
