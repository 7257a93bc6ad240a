// Two 16-bit words joined into one 32-bit value.
#include "pc/makelong.h"

std::uint32_t i86_make_long(std::uint16_t low, std::uint16_t high) { return (std::uint32_t{high} << 16) | low; }
