// Two 16-bit words joined into one 32-bit value.
#pragma once

#include <cstdint>

// Joins two words: `low` is the low half, `high` the high half.
std::uint32_t i86_make_long(std::uint16_t low, std::uint16_t high);
