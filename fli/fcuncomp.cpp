#include "fli/fcuncomp.h"

#include <cstddef>

#include "fli/colorpackets.h"

void fii_mem_fcuncomp(Far body, std::uint16_t avail, Far cmap)
{
    // One block copy a packet: the packet's colours lie in the body as they lie in the map.
    walk_color_packets(body, avail, [cmap](int first, Far colours, int count) {
        far_copy(cmap + static_cast<unsigned>(3 * first), colours, static_cast<std::size_t>(3 * count));
    });
}
