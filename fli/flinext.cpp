// The frame reader: a frame's header and chunks read from the file and decoded.
#include "fli/flinext.h"

#include "fli/errval.h"
#include "fli/flimem.h"
#include "fli/flirecs.h"
#include "fli/uncompfl.h"
#include "pc/dosfile.h"

namespace {

// The largest frame the heap can hold in one block.
constexpr std::int32_t kMaxFrameData = 65535;

}  // namespace

Errval fli_read_display_frame(Dfile f, const Screen* screen, Boolean colors)
{
    StackRecord frame(sizeof(Framehead));
    if (dos_rw(f, frame.at(), sizeof(Framehead), DOS_READ) != sizeof(Framehead))
        return ERR_SHORT_READ;
    auto head = far_load<Framehead>(frame.at());
    if (head.type != FRAME_MAGIC)
        return ERR_DAMAGED;
    auto data_size = static_cast<std::int32_t>(static_cast<std::uint32_t>(head.size) - sizeof(Framehead));
    if (data_size == 0)
        return ERR_NONE;
    // A buffer sized by the low 16 bits of a larger count would be overrun by the read.
    if (data_size > kMaxFrameData)
        return ERR_DAMAGED;
    auto low_bits = static_cast<std::uint16_t>(static_cast<std::uint32_t>(data_size) & 0xFFFF);
    Far buffer = zo_malloc(low_bits);
    if (buffer.is_null())
        return ERR_NO_MEMORY;
    // A frame shorter than its header has a negative data size: the read moves nothing and fails.
    if (dos_rw(f, buffer, data_size, DOS_READ) != data_size) {
        zo_free(buffer);
        return ERR_SHORT_READ;
    }
    fli_uncomp(screen, frame.at(), buffer, low_bits, colors);
    zo_free(buffer);
    return ERR_NONE;
}

Errval fli_next_frame(Dfile f) { return fli_read_display_frame(f, &zo_screen, 1); }
