// CHUNK_COLOR into a colour map in PC memory.
#include "fli/fcuncomp.h"

#include <span>

#include "fli/colorpackets.h"

void fii_mem_fcuncomp(Far body, std::uint16_t avail, Far cmap)
{
    // One block write a packet: the packet's colours lie in the body as they lie in the map.
    walk_colour_packets(body, avail, [cmap](int first, std::span<const std::uint8_t> colours) {
        far_write(cmap + static_cast<unsigned>(3 * first), colours);
    });
}
