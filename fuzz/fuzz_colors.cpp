// Feeds arbitrary colour bodies to both colour decoders, with the count of bytes that remain.
// Nothing outside the colour map may change, and the DAC and the map must agree afterwards.
#include <algorithm>
#include <cstdint>

#include "fli/csetcolo.h"
#include "fli/fcuncomp.h"
#include "invariants.h"
#include "machine/dac.h"
#include "machine/headlesspc.h"
#include "pc/vgavars.h"

namespace {

constexpr Far kBody{0x2000, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t body_size = std::min<std::size_t>(size, 65535);
    // One machine for every run, its DAC back at power-on: a fresh machine costs more than the
    // decoding being tested.
    static machine::HeadlessPc headless;
    machine::Machine& pc = headless.machine();
    pc.dac() = machine::Dac();
    const auto& dac = pc.dac().colors();
    pc.memory().write(zo_colors, std::span(dac.data(), dac.size()));
    pc.memory().write(kBody, std::span(data, body_size));
    auto avail = static_cast<std::uint16_t>(body_size);
    fuzzing::MemoryGuard guard(pc.memory(), {fuzzing::kColourMap});
    fii_reg_fcuncomp(kBody, avail);
    fii_mem_fcuncomp(kBody, avail, zo_colors);
    guard.check();
    fuzzing::check_colours_agree(pc.memory(), pc.dac().colors(), zo_colors);
    return 0;
}
