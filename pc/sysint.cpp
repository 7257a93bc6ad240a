// The gateway for software interrupts.
#include "pc/sysint.h"

std::uint16_t i86_sysint(std::uint16_t intno, const Regs* in, Regs* out)
{
    // The whole input block is loaded before the interrupt, so `out` may alias `in`.
    Registers cpu{in->ax, in->bx, in->cx, in->dx, in->si, in->di, in->ds, in->es};
    std::uint16_t flags = cpu_interrupt(static_cast<std::uint8_t>(intno & 0xFF), cpu);
    *out = Regs{cpu.ax, cpu.bx, cpu.cx, cpu.dx, cpu.si, cpu.di, cpu.ds, cpu.es};
    return flags | kFlagInterruptEnable;
}
