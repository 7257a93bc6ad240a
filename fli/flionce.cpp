// Playing a file once through.
#include "fli/flionce.h"

#include "fli/fliuntil.h"

Boolean fli_until_finished(std::int16_t frame, std::int16_t frame_count, std::int16_t /*loop*/)
{
    return frame < frame_count ? 1 : 0;
}

Errval fli_once(Far name) { return fli_until(name, -1, fli_until_finished); }
