// Normalised far pointers.
#include "pc/normptr.h"

Far i86_norm_ptr(Far p)
{
    return Far(static_cast<std::uint16_t>((p.seg() + (p.off() >> 4)) & 0xFFFF),
               static_cast<std::uint16_t>(p.off() & 15));
}

Far i86_enorm_ptr(Far p)
{
    Far normal = i86_norm_ptr(p);
    if ((normal.off() & 1) == 0)
        return normal;
    // The offset is odd and below 16, so one more stays within the paragraph or reaches 16.
    return i86_norm_ptr(Far(normal.seg(), static_cast<std::uint16_t>(normal.off() + 1)));
}

Far i86_norm_add(Far p, std::uint32_t bytes)
{
    std::uint32_t end = std::uint32_t{p.off()} + bytes;
    return i86_norm_ptr(
        Far(static_cast<std::uint16_t>((p.seg() + (end >> 4)) & 0xFFFF), static_cast<std::uint16_t>(end & 15)));
}
