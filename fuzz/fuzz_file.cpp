// Plays arbitrary bytes as a whole FLI file: the header, then every frame the file claims, with
// colours sent to the DAC or not (the first input byte chooses), on a headless machine with
// simulated time. After each frame: nothing outside the picture, the colour map, the PC stack
// and the heap changed; the DAC and the map agree on every colour; the heap is empty again.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fli/flinext.h"
#include "fli/flirecs.h"
#include "fli/openfli.h"
#include "inputfile.h"
#include "invariants.h"
#include "machine/dac.h"
#include "machine/headlesspc.h"
#include "pc/dosfile.h"
#include "pc/vgavars.h"

namespace {

// The map starts as a copy of the DAC, so that from then on every chunk must keep them equal.
void align_map_with_dac(machine::Machine& pc)
{
    const auto& dac = pc.dac().colors();
    pc.memory().write(zo_colors, std::span(dac.data(), dac.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Boolean colors = (data[0] & 1) != 0 ? 1 : 0;
    std::string path = write_input("fuzz", data + 1, size - 1);

    machine::HeadlessPc headless;
    machine::Machine& pc = headless.machine();
    zo_init_colors();
    align_map_with_dac(pc);
    Far name = headless.put_text(path);

    StackRecord header(sizeof(Flihead));
    Errval f = fli_open(name, header.at());
    if (f < 0)
        return 0;
    int frame_count = far_load<Flihead>(header.at()).frame_count;
    fuzzing::MemoryGuard guard(pc.memory(), {fuzzing::kColourMap,
                                             {0x11000, 0xA0000},  // the PC stack and the heap
                                             fuzzing::kPicture});
    // A file claims at most 32,767 frames; each failing read ends the walk.
    for (int i = 0; i < frame_count + 1; ++i) {
        Errval err = fli_read_display_frame(f, &zo_screen, colors);
        guard.check();
        if (pc.heap().blocks_in_use() != 0)
            fuzzing::fail("a frame buffer was not given back");
        if (colors)
            fuzzing::check_colours_agree(pc.memory(), pc.dac().colors(), zo_colors);
        if (err < 0)
            break;
    }
    dos_close(f);
    return 0;
}
