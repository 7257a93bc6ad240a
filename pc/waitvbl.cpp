// Waiting for the vertical retrace.
//
// Port used here:
//   3DAh  VGA input status 1: bit 3 is set while the vertical retrace is under way
#include "pc/waitvbl.h"

#include "pc/pctypes.h"

void zo_wait_vblank()
{
    while ((cpu_in(0x3DA) & 0x08) == 0) {
    }
}
