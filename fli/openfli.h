// Opening a FLI file and checking its header.
#pragma once

#include "pc/pctypes.h"

// Opens the named FLI file and reads its 128-byte header into `head`. Returns the open handle,
// positioned at the first frame, or ERR_NOT_FOUND or ERR_WRONG_TYPE with no file left open.
Errval fli_open(Far name, Far head);
