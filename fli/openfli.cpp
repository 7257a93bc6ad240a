// Opening a FLI file and checking its header.
#include "fli/openfli.h"

#include "fli/errval.h"
#include "fli/flirecs.h"
#include "pc/dosfile.h"

Errval fli_open(Far name, Far head)
{
    Dfile f = dos_open(name, 0);
    if (f == 0)
        return ERR_NOT_FOUND;
    // A file too short for its header is not taken for a short one: it is not a FLI file at all.
    if (dos_rw(f, head, sizeof(Flihead), DOS_READ) != sizeof(Flihead) ||
        far_load<Flihead>(head).type != FLIHEAD_MAGIC) {
        dos_close(f);
        return ERR_WRONG_TYPE;
    }
    return f;
}
