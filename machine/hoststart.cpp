// The host's entry: boots the stand-in PC with the host's clock and display and runs vumo on it.
#include <string>
#include <vector>

#include "headless.h"
#include "machine.h"
#include "program.h"
#include "startup.h"
#include "timebase.h"

int main(int argc, char** argv)
{
    std::vector<std::string> words(argv, argv + argc);
    machine::HostTimeBase time;
    machine::HeadlessMonitor no_display(false, 0);
    machine::Machine pc(time, no_display);
    machine::Installed installed(pc);
    return machine::run_program(pc, words, vumo::main);
}
