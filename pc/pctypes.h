// The types shared by the program's layers, and the processor primitives they stand on.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

using Errval = std::int16_t;   // 0 success, negative failure
using Boolean = std::int16_t;  // nonzero is true
using Dfile = std::int16_t;    // a DOS file handle; 0 is no file
using Pixel = std::uint8_t;
using Cmap = std::uint8_t;
using Cbuf = std::uint8_t;
