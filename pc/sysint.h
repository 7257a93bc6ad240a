// The gateway through which the program raises software interrupts.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

struct Regs {
    std::uint16_t ax, bx, cx, dx, si, di, ds, es;
};

// Raises interrupt `intno` (its low byte) with the registers loaded from `in`, and stores the
// registers the interrupt returned into `out`, which may be the same block. Returns the flags
// word, with interrupts enabled.
std::uint16_t i86_sysint(std::uint16_t intno, const Regs* in, Regs* out);

inline constexpr std::uint16_t CARRY_FLAG = 0x0001;
