#include "format/byterun.h"

#include <algorithm>

namespace format {

namespace {

// One packet: a size byte 00h-7Fh is a run of one pixel byte (a run of 0 still carries its byte),
// 80h-FFh a literal of 256 - size bytes. False when the body ends inside the packet; the bytes of
// a cut literal that the body does hold are still drawn.
bool byte_run_packet(Reader& in, ClippedPicture& picture, Position& at)
{
    std::uint8_t size = 0;
    if (!in.byte(size))
        return false;
    if (size < 0x80) {
        std::uint8_t value = 0;
        if (!in.byte(value))
            return false;
        picture.fill(at, size, value);
        at += size;
        return true;
    }
    std::size_t length = 256u - size;
    std::span<const std::uint8_t> literal;
    if (!in.block(length, literal)) {
        picture.copy(at, in.rest());  // the body ends inside the literal
        return false;
    }
    picture.copy(at, literal);
    at += static_cast<Position>(length);
    return true;
}

}  // namespace

void decode_byte_run(Reader& in, ClippedPicture& picture, int lines)
{
    // The line start is kept apart from the write position: a line's packets may run on into the
    // next line, which still starts at its own first pixel. A line that starts below the picture
    // could only write what is dropped, so decoding ends at the last line.
    int end = std::min(lines, picture.height());
    for (int line = 0; line < end; ++line) {
        std::uint8_t packets = 0;
        if (!in.byte(packets))
            return;
        Position at = Position{line} * picture.width();
        for (; packets > 0; --packets)
            if (!byte_run_packet(in, picture, at))
                return;
    }
}

void decode_byte_run_by_width(Reader& in, ClippedPicture& picture)
{
    const Position width = picture.width();
    for (int line = 0; line < picture.height(); ++line) {
        std::uint8_t ignored_count = 0;
        if (!in.byte(ignored_count))
            return;
        Position start = Position{line} * width;
        Position at = start;
        while (at - start < width)
            if (!byte_run_packet(in, picture, at))
                return;
    }
}

}  // namespace format
