#include "format/deltafli.h"

#include <algorithm>

namespace format {

namespace {

// One packet: a skip from where the previous packet ended, then a size byte 00h-7Fh for a literal
// of that many bytes (00h: a pure skip) or 80h-FFh for a run of 256 - size copies of one byte.
// False when the body ends inside the packet; the bytes of a cut literal that the body does hold
// are still drawn.
bool delta_fli_packet(Reader& in, ClippedPicture& picture, Position& at)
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
    Position count = 256 - size;
    picture.fill_short(at, count, value);
    at += count;
    return true;
}

}  // namespace

void decode_delta_fli(Reader& in, ClippedPicture& picture)
{
    std::uint16_t first_line = 0, line_count = 0;
    if (!in.word(first_line) || !in.word(line_count))
        return;
    // A line count of 0 decodes nothing (the format wants at least 1). A line that starts below
    // the picture could only write what is dropped, so the band ends at the last line.
    int end = std::min(first_line + line_count, picture.height());
    for (int line = first_line; line < end; ++line) {
        std::uint8_t packets = 0;
        if (!in.byte(packets))
            return;
        Position at = Position{line} * picture.width();
        for (; packets > 0; --packets)
            if (!delta_fli_packet(in, picture, at))
                return;
    }
}

}  // namespace format
