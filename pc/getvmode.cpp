// The BIOS video mode query, through interrupt 10h.
#include "pc/getvmode.h"

#include "pc/sysint.h"

std::int16_t dos_get_vmode()
{
    Regs r{};
    r.ax = 0x0F00;  // read the current video mode
    i86_sysint(0x10, &r, &r);
    return static_cast<std::int16_t>(r.ax & 0xFF);
}
