// Feeds arbitrary bodies to the pixel decoders, with the count of bytes that remain. The first
// byte picks the decoder and how many of the body's bytes count as remaining. Nothing outside the
// picture may change.
#include <algorithm>
#include <cstdint>

#include "fli/copyword.h"
#include "fli/unbrun.h"
#include "fli/unlccomp.h"
#include "invariants.h"
#include "machine/headlesspc.h"

namespace {

constexpr Far kBody{0x2000, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::uint8_t choice = data[0];
    std::size_t body_size = std::min<std::size_t>(size - 1, 65535);
    // One machine for every run: a fresh one costs more than the decoding being tested.
    static machine::HeadlessPc headless;
    machine::Machine& pc = headless.machine();
    pc.memory().write(kBody, std::span(data + 1, body_size));
    pc.memory().fill(machine::kVideo, machine::kPictureSize, 0xEE);
    auto avail = static_cast<std::uint16_t>(body_size);
    fuzzing::MemoryGuard guard(pc.memory(), {fuzzing::kPicture});
    switch (choice % 3) {
    case 0: fii_unbrun(kBody, avail, machine::kVideo, 200); break;
    case 1: fii_unlccomp(kBody, avail, machine::kVideo); break;
    default:
        i86_wcopy(kBody, machine::kVideo, static_cast<std::uint16_t>(std::min<unsigned>(32000, avail / 2u)));
        break;
    }
    guard.check();
    return 0;
}
