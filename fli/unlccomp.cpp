// CHUNK_LC: changed pixels in a band of lines.
#include "fli/unlccomp.h"

#include <algorithm>

#include "fli/bodyread.h"
#include "fli/clippedpicture.h"

namespace {

// One packet: a skip from where the previous packet ended, then a size byte 00h-7Fh for a literal
// of that many bytes (00h: a pure skip) or 80h-FFh for a run of 256 - size copies of one byte.
// False when the body ends inside the packet; the bytes of a cut literal that the body does hold
// are still drawn.
bool lc_packet(BodyReader& in, ClippedPicture& picture, std::int32_t& at)
{
    std::uint8_t skip = 0, size = 0;
    if (!in.byte(skip) || !in.byte(size))
        return false;
    at += skip;
    if (size < 0x80) {
        std::span<const std::uint8_t> literal;
        if (!in.block(size, literal)) {
            picture.copy_short(at, in.rest());  // the body ends inside the literal
            return false;
        }
        picture.copy_short(at, literal);
        at += size;
        return true;
    }
    std::uint8_t value = 0;
    if (!in.byte(value))
        return false;
    std::int32_t count = 256 - size;
    picture.fill_short(at, count, value);
    at += count;
    return true;
}

}  // namespace

void fii_unlccomp(Far body, std::uint16_t avail, Far pixels)
{
    HostBody bytes(body, avail);
    BodyReader in = bytes.reader();
    ClippedPicture picture(pixels);
    std::uint16_t first_line = 0, line_count = 0;
    if (!in.word(first_line) || !in.word(line_count))
        return;
    // A line count of 0 decodes nothing (the format wants at least 1). A line that starts below
    // the picture could only write what is dropped, so the band ends at line 199.
    std::int32_t end = std::min<std::int32_t>(first_line + line_count, kPictureLines);
    for (std::int32_t line = first_line; line < end; ++line) {
        std::uint8_t packets = 0;
        if (!in.byte(packets))
            return;
        std::int32_t at = line * kPictureWidth;
        for (; packets > 0; --packets)
            if (!lc_packet(in, picture, at))
                return;
    }
}
