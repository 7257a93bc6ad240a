// CHUNK_COPY's word copy.
#include "fli/copyword.h"

#include <cstddef>

// One block copy: the machine moves whole runs and splits only where an offset wraps. The source
// and destination are not expected to overlap; where they do, every byte is copied as the source
// held it before the call.
void i86_wcopy(Far source, Far dest, std::uint16_t count) { far_copy(dest, source, std::size_t{count} * 2); }
