// The text of each result code.
#pragma once

#include "pc/pctypes.h"

// The message for a result code, as one line of text that lives for the whole run; never null.
const char* fli_error_message(Errval err);
