// Plays a FLI file as vumo does, on a stand-in PC with simulated time and a headless monitor, and
// writes what the display holds at the end as 8-bit RGB (320 x 200 x 3 bytes, rows from the
// top): the picture that the web page's canvas must hold after the same file.
//
//   web_reference FILE OUT.rgb
//
// Standard output and the exit status are the program's; standard error gets one line,
// "snapshots N", the number of snapshots the monitor was shown.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "display/picture.h"
#include "host/program.h"
#include "host/startup.h"
#include "machine/headless.h"
#include "machine/machine.h"
#include "machine/timebase.h"
#include "write_file.h"

namespace {

std::vector<std::uint8_t> rgb_of(std::span<const std::uint8_t> pixels, const machine::Palette& dac)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint8_t index : pixels)
        for (std::size_t c = 0; c < 3; ++c)
            rgb.push_back(display::expand_component(dac[3 * std::size_t{index} + c]));
    return rgb;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: web_reference FILE OUT.rgb\n", stderr);
        return 2;
    }
    machine::SimulatedTimeBase time;
    machine::HeadlessMonitor monitor(true, 1);
    machine::Machine pc(time, monitor);
    int status = 0;
    {
        machine::Installed installed(pc);
        status = host::run_program(pc, {"vumo", argv[1]}, vumo::main);
    }
    std::fflush(stdout);
    // Without a snapshot the screen is still as the machine was switched on.
    std::vector<std::uint8_t> rgb = monitor.snapshots().empty()
                                        ? rgb_of(pc.memory().picture(), pc.dac().colors())
                                        : rgb_of(monitor.snapshots().back().pixels, monitor.snapshots().back().dac);
    if (!testing_support::write_file(argv[2], rgb))
        return 3;
    std::fprintf(stderr, "snapshots %zu\n", monitor.shown());
    return status;
}
