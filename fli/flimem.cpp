// The library's memory, from the heap that DOS hands out.
#include "fli/flimem.h"

#include "pc/sysint.h"

namespace {
constexpr std::uint16_t kDos = 0x21;
}

Far zo_malloc(std::uint16_t size)
{
    Regs r{};
    r.ax = 0x4800;  // allocate memory
    r.bx = static_cast<std::uint16_t>((std::uint32_t{size} + 15) / 16);
    if ((i86_sysint(kDos, &r, &r) & CARRY_FLAG) != 0)
        return Far();
    return Far(r.ax, 0);
}

void zo_free(Far block)
{
    Regs r{};
    r.ax = 0x4900;  // release memory
    r.es = block.seg();
    i86_sysint(kDos, &r, &r);
}
