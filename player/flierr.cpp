// The messages of the result codes, one line each.
#include "player/flierr.h"

#include "format/status.h"

const char* fli_error_message(Errval err) { return format::message(err); }
