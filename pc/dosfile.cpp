// The program's file calls through DOS interrupt 21h.
#include "pc/dosfile.h"

#include "pc/makelong.h"
#include "pc/normptr.h"
#include "pc/ptrseg.h"
#include "pc/sysint.h"

namespace {

constexpr std::uint16_t kDos = 0x21;
// A DOS count register could carry 65535, but pieces of 48 KiB keep every piece after the first
// within its segment once the pointer is normalised.
constexpr std::int32_t kPieceSize = 49152;

std::uint16_t function_word(std::uint16_t function, std::uint16_t low)
{
    return static_cast<std::uint16_t>(((function & 0xFF) << 8) | (low & 0xFF));
}

bool failed(std::uint16_t flags) { return (flags & CARRY_FLAG) != 0; }

}  // namespace

Dfile dos_open(Far name, std::uint16_t mode)
{
    Regs r{};
    r.ax = function_word(0x3D, mode);
    r.dx = i86_ptr_offset(name);
    r.ds = i86_ptr_seg(name);
    if (failed(i86_sysint(kDos, &r, &r)))
        return 0;
    return static_cast<Dfile>(r.ax);
}

void dos_close(Dfile f)
{
    Regs r{};
    r.ax = function_word(0x3E, 0);
    r.bx = static_cast<std::uint16_t>(f);
    i86_sysint(kDos, &r, &r);
}

std::int32_t dos_rw(Dfile f, Far buffer, std::int32_t count, std::uint16_t function)
{
    std::int32_t total = 0;
    std::int32_t remaining = count;
    while (remaining > 0) {
        std::int32_t piece = remaining <= kPieceSize ? remaining : kPieceSize;
        Regs r{};
        r.ax = function_word(function, 0);
        r.bx = static_cast<std::uint16_t>(f);
        r.cx = static_cast<std::uint16_t>(piece);
        r.dx = i86_ptr_offset(buffer);
        r.ds = i86_ptr_seg(buffer);
        if (failed(i86_sysint(kDos, &r, &r)))
            break;
        std::int32_t moved = r.ax;
        total += moved;
        remaining -= moved;
        if (moved != piece)
            break;
        // The piece may end exactly at the segment's end, which a 16-bit offset cannot hold.
        buffer = i86_norm_add(buffer, static_cast<std::uint32_t>(piece));
    }
    return total;
}

std::int32_t dos_seek(Dfile f, std::int32_t offset, std::uint16_t method)
{
    auto bits = static_cast<std::uint32_t>(offset);
    Regs r{};
    r.ax = function_word(0x42, method);
    r.bx = static_cast<std::uint16_t>(f);
    r.cx = i86_ptr_seg(bits);
    r.dx = i86_ptr_offset(bits);
    if (failed(i86_sysint(kDos, &r, &r)))
        return -1;
    return static_cast<std::int32_t>(i86_make_long(r.ax, r.dx));
}

std::int32_t dos_tell(Dfile f) { return dos_seek(f, 0, DOS_SEEK_CURRENT); }
