// Normalised far pointers: the same byte, with an offset below 16.
#pragma once

#include "pc/pctypes.h"

Far i86_norm_ptr(Far p);
// Rounds the address up to the next even one first.
Far i86_enorm_ptr(Far p);
