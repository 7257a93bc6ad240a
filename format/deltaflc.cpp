#include "format/deltaflc.h"

#include <array>
#include <cstdint>

namespace format {

namespace {

// The top two bits of a word before a line's packets say what it is.
enum class LineWord { kPacketCount, kUndefined, kLastPixel, kSkipLines };

LineWord kind_of(std::uint16_t word) { return static_cast<LineWord>(word >> 14); }

// One packet: a skip byte of pixels from where the previous packet ended, then a signed count:
// positive, that many words of literal pixel pairs; negative, one word repeated -count times.
// False when the body ends inside the packet; the bytes of a cut literal that the body does hold
// are still drawn.
bool delta_flc_packet(Reader& in, ClippedPicture& picture, Position& at)
{
    std::uint8_t skip = 0, count = 0;
    if (!in.byte(skip) || !in.byte(count))
        return false;
    at += skip;
    if (count < 0x80) {
        std::span<const std::uint8_t> literal;
        if (!in.block(2u * count, literal)) {
            picture.copy_short(at, in.rest());
            return false;
        }
        picture.copy_short(at, literal);
        at += 2 * count;
        return true;
    }
    std::span<const std::uint8_t> pair;
    if (!in.block(2, pair))
        return false;
    // At most 128 repeats: the run is laid out once and drawn as one literal.
    std::array<std::uint8_t, 256> run;
    Position words = 256 - count;
    for (Position i = 0; i < words; ++i) {
        run[static_cast<std::size_t>(2 * i)] = pair[0];
        run[static_cast<std::size_t>(2 * i + 1)] = pair[1];
    }
    picture.copy_short(at, std::span<const std::uint8_t>(run.data(), static_cast<std::size_t>(2 * words)));
    at += 2 * words;
    return true;
}

}  // namespace

bool decode_delta_flc(Reader& in, ClippedPicture& picture)
{
    std::uint16_t lines_with_packets = 0;
    if (!in.word(lines_with_packets))
        return true;
    const Position width = picture.width();
    // Lines count in 64 bits: a body may skip up to 16,384 lines a word, many times over.
    std::int64_t line = 0;
    for (int n = 0; n < lines_with_packets && line < picture.height(); ++n) {
        std::uint16_t word = 0;
        for (;;) {
            if (!in.word(word))
                return true;
            LineWord kind = kind_of(word);
            if (kind == LineWord::kPacketCount)
                break;
            if (kind == LineWord::kUndefined)
                return false;
            if (kind == LineWord::kSkipLines) {
                line += 0x10000 - word;  // the word as a negative number is minus the lines skipped
                if (line >= picture.height())
                    return true;
                continue;
            }
            // The last pixel of an odd-width line, which pixel pairs cannot reach.
            Position last = static_cast<Position>(line) * width + width - 1;
            picture.fill_short(last, 1, static_cast<std::uint8_t>(word & 0xFF));
        }
        Position at = static_cast<Position>(line) * width;
        for (std::uint16_t packets = word; packets > 0; --packets)
            if (!delta_flc_packet(in, picture, at))
                return true;
        ++line;
    }
    return true;
}

}  // namespace format
