// Normalised far pointers: the same byte, with an offset below 16.
#pragma once

#include "pc/pctypes.h"

// The program itself calls only i86_norm_add; these two are the rest of its pointer helpers,
// kept for code written against them.
Far i86_norm_ptr(Far p);
// Rounds the address up to the next even one first.
Far i86_enorm_ptr(Far p);

// The normalised pointer `bytes` past `p`. The sum is formed in 32 bits, so it may reach past
// the end of p's segment and still name the right byte.
Far i86_norm_add(Far p, std::uint32_t bytes);
