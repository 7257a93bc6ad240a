// The frame clock: time since midnight in 1/256 of a BIOS timer tick (about 214.55 us a unit).
#pragma once

#include <cstdint>

// Sets timer channel 0 running so that its count tells how far the current tick has gone.
void zo_goclock();
std::int32_t zo_getclock();
