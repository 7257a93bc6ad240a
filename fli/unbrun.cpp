// CHUNK_BRUN: the whole picture from runs and literal stretches.
#include "fli/unbrun.h"

#include "fli/bodyread.h"
#include "fli/clippedpicture.h"
#include "format/byterun.h"

void fii_unbrun(Far body, std::uint16_t avail, Far pixels, std::uint16_t lines)
{
    HostBody bytes(body, avail);
    BodyReader in = bytes.reader();
    FarPicture picture(pixels);
    format::decode_byte_run(in, picture.picture(), lines);
}
