// The library's memory: blocks from the heap in conventional memory, which DOS hands out.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

// A normalised pointer to a fresh block of `size` bytes, or a null pointer when none can be had.
Far zo_malloc(std::uint16_t size);
void zo_free(Far block);
