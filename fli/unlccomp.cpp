// CHUNK_LC: changed pixels in a band of lines.
#include "fli/unlccomp.h"

#include "fli/bodyread.h"
#include "fli/clippedpicture.h"
#include "format/deltafli.h"

void fii_unlccomp(Far body, std::uint16_t avail, Far pixels)
{
    HostBody bytes(body, avail);
    BodyReader in = bytes.reader();
    FarPicture picture(pixels);
    format::decode_delta_fli(in, picture.picture());
}
