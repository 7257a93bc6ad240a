// CHUNK_BLACK's word clear.
#include "fli/zeroword.h"

#include <cstddef>

void i86_wzero(Far dest, std::uint16_t count) { far_fill(dest, std::size_t{count} * 2, 0); }
