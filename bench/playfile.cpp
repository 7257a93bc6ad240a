// Decodes a whole FLI file through the library as fast as it can, on a headless machine with no
// waits and no colours sent to the DAC, and prints the frames decoded and the rate.
//
//   playfile FILE
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fli/errval.h"
#include "fli/flinext.h"
#include "fli/flirecs.h"
#include "fli/openfli.h"
#include "machine/headless.h"
#include "machine/machine.h"
#include "machine/timebase.h"
#include "pc/dosfile.h"
#include "pc/vgavars.h"

namespace {

Far put_name(const std::string& name)
{
    Far at = machine::kCommandLine;
    far_write(at, std::span(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1));
    return at;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: playfile FILE\n", stderr);
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    machine::SimulatedTimeBase time;
    machine::HeadlessMonitor monitor(true, 0);
    machine::Machine pc(time, monitor);
    machine::Installed installed(pc);
    zo_init_colors();

    StackRecord header(sizeof(Flihead));
    Errval f = fli_open(put_name(argv[1]), header.at());
    if (f < 0) {
        std::fprintf(stderr, "playfile: cannot open %s (%d)\n", argv[1], f);
        return 1;
    }
    int frame_count = far_load<Flihead>(header.at()).frame_count;
    int frames = 0;
    Errval err = ERR_NONE;
    while (frames < frame_count && (err = fli_read_display_frame(f, &zo_screen, 0)) >= 0)
        ++frames;
    dos_close(f);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%d frames in %.3f ms, %.0f frames/s%s\n", frames, took.count() * 1e3, frames / took.count(),
                err < 0 ? " (stopped by an error)" : "");
    return err < 0 ? 1 : 0;
}
