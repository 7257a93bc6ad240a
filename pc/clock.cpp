// The frame clock, from the BIOS tick count and timer channel 0.
//
// Ports used here:
//   43h  timer control: 34h = channel 0, low then high byte, mode 2 (rate generator), binary;
//        00h = latch channel 0's count
//   40h  timer channel 0 count
#include "pc/clock.h"

#include "pc/makelong.h"
#include "pc/sysint.h"

void zo_goclock()
{
    cpu_out(0x43, 0x34);
    // A reload value of 0 counts 65,536 cycles a tick, so the BIOS tick keeps its usual pace.
    cpu_out(0x40, 0x00);
    cpu_out(0x40, 0x00);
}

std::int32_t zo_getclock()
{
    Regs r{};
    r.ax = 0x0000;  // read the time-of-day tick count
    i86_sysint(0x1A, &r, &r);
    std::uint32_t ticks = i86_make_long(r.dx, r.cx);

    cpu_out(0x43, 0x00);
    // The top four bits of this second byte make it a latch command for channel 0 as well; the
    // timer keeps the count it latched first.
    cpu_out(0x43, 0x01);
    cpu_in(0x40);  // low byte: finer than the clock's unit
    std::uint8_t high = cpu_in(0x40);
    // The count falls through the tick, so its high byte negated is the part of the tick gone.
    auto fraction = static_cast<std::uint8_t>(256 - high);
    return static_cast<std::int32_t>(((ticks & 0xFFFFFFu) << 8) | fraction);
}
