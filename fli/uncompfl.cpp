// The chunk walk over one frame, and the dispatch by chunk type.
#include "fli/uncompfl.h"

#include <algorithm>

#include "fli/copyword.h"
#include "fli/csetcolo.h"
#include "fli/fcuncomp.h"
#include "fli/flirecs.h"
#include "fli/unbrun.h"
#include "fli/unlccomp.h"
#include "fli/zeroword.h"
#include "format/wholepicture.h"
#include "pc/normptr.h"
#include "pc/waitvbl.h"

namespace {

constexpr std::uint16_t kPictureWords = 32000;

// `avail` is what remains of the frame's data from the body on; no decoder reads past it.
void decode_chunk(const Screen* screen, std::uint16_t type, Far body, std::uint16_t avail, Boolean colors)
{
    switch (type) {
    case CHUNK_COLOR:
        if (colors)
            fii_reg_fcuncomp(body, avail);
        fii_mem_fcuncomp(body, avail, screen->cmap);
        break;
    case CHUNK_LC: fii_unlccomp(body, avail, screen->p); break;
    case CHUNK_BLACK: i86_wzero(screen->p, kPictureWords); break;
    case CHUNK_BRUN: fii_unbrun(body, avail, screen->p, static_cast<std::uint16_t>(screen->h)); break;
    case CHUNK_COPY: i86_wcopy(body, screen->p, static_cast<std::uint16_t>(format::fli_copy_bytes(avail) / 2)); break;
    default: break;  // kinds this player does not draw are stepped over
    }
}

}  // namespace

void fli_uncomp(const Screen* screen, Far frame, Far data, std::uint16_t data_size, Boolean colors)
{
    // Colours change at once when they reach the DAC, so they wait for the retrace.
    if (colors)
        zo_wait_vblank();
    int chunk_count = far_load<Framehead>(frame).chunk_count;
    Far chunk = data;
    std::uint32_t remaining = data_size;
    for (int i = 0; i < chunk_count; ++i) {
        if (remaining < sizeof(Chunkhead))
            break;  // the next chunk header would not fit in the frame
        auto head = far_load<Chunkhead>(chunk);
        auto avail = static_cast<std::uint16_t>(remaining - sizeof(Chunkhead));
        decode_chunk(screen, head.type, chunk + sizeof(Chunkhead), avail, colors);
        // Only the low 16 bits of a chunk's size count; a size of 0 dispatches the same chunk again.
        std::uint32_t step = head.size & 0xFFFFu;
        remaining = step > remaining ? 0 : remaining - step;
        chunk = i86_norm_add(chunk, step);
    }
}
