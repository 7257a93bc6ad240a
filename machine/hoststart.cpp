// The host's entry: boots the stand-in PC with the host's clock and display and runs vumo on it.
#include <cstdio>
#include <string>
#include <vector>

#include "headless.h"
#include "machine.h"
#include "program.h"
#include "startup.h"
#include "timebase.h"

int main(int argc, char** argv)
{
    // Each message line is seen as soon as it is written, even while the picture stays up.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<std::string> words(argv, argv + argc);
    machine::HostTimeBase time;
    machine::HeadlessMonitor no_display(false, 0);
    machine::Machine pc(time, no_display);
    machine::Installed installed(pc);
    return machine::run_program(pc, words, vumo::main);
}
