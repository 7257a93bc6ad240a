// A far pointer's segment and offset.
#include "pc/ptrseg.h"

std::uint16_t i86_ptr_seg(std::uint32_t value) { return static_cast<std::uint16_t>(value >> 16); }

std::uint16_t i86_ptr_offset(std::uint32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
