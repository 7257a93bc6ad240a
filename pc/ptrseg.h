// The two halves of a 32-bit value: a far pointer's segment and offset.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

std::uint16_t i86_ptr_seg(std::uint32_t value);
std::uint16_t i86_ptr_offset(std::uint32_t value);
inline std::uint16_t i86_ptr_seg(Far p) { return i86_ptr_seg(p.to_long()); }
inline std::uint16_t i86_ptr_offset(Far p) { return i86_ptr_offset(p.to_long()); }
