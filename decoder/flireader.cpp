#include "decoder/flireader.h"

#include "decoder/faultwords.h"

#include "format/byterun.h"
#include "format/color64.h"
#include "format/deltafli.h"
#include "format/picture.h"
#include "format/reader.h"
#include "format/wholepicture.h"

namespace decoder {

namespace {

// The largest frame the player's heap can hold in one block.
constexpr std::int32_t kMaxFrameData = 65535;

void decode_chunk(std::uint16_t type, std::span<const std::uint8_t> body, FliScreen& screen,
                  format::ClippedPicture& picture)
{
    format::Reader in(body);
    switch (type) {
    case format::COLOR_64:
        format::decode_color_64(in, screen.dac, screen.map);
        screen.colours_changed = true;
        break;
    case format::DELTA_FLI: format::decode_delta_fli(in, picture); break;
    case format::BLACK: format::decode_black(picture); break;
    case format::BYTE_RUN: format::decode_byte_run(in, picture, kFliHeight); break;
    case format::COPY: format::decode_copy(in, picture, format::fli_copy_bytes(body.size())); break;
    default: break;  // kinds the player does not draw are stepped over
    }
}

// The walk over a frame's chunks. Each chunk's body is what remains of the frame's data from it
// on; the walk ends when the next chunk header would not fit. Only the low 16 bits of a chunk's
// size count, and a size of 0 dispatches the same chunk again.
void decode_chunks(std::span<const std::uint8_t> data, int chunk_count, FliScreen& screen, std::int64_t data_offset,
                   WalkObserver* observer)
{
    format::ClippedPicture picture(screen.pixels, kFliWidth, kFliHeight);
    std::size_t at = 0;
    std::size_t remaining = data.size();
    for (int i = 0; i < chunk_count; ++i) {
        if (remaining < format::kChunkHeaderSize)
            break;
        format::ChunkHeader head = format::read_chunk_header(data.subspan(at).first<format::kChunkHeaderSize>());
        decode_chunk(head.type, data.subspan(at + format::kChunkHeaderSize), screen, picture);
        if (observer)
            observer->chunk(
                {data_offset < 0 ? -1 : data_offset + static_cast<std::int64_t>(at), head, screen.pixels, &screen.dac});
        std::size_t step = head.size & 0xFFFFu;
        remaining = step > remaining ? 0 : remaining - step;
        at += step;
    }
}

}  // namespace

format::Code read_fli_header(Source& source, format::FileHeader& header)
{
    std::span<const std::uint8_t> bytes = source.take(format::kFileHeaderSize);
    // A file too short for its header is not taken for a short one: it is not a FLI file at all.
    if (bytes.size() != format::kFileHeaderSize)
        return format::kWrongType;
    header = format::read_file_header(bytes.first<format::kFileHeaderSize>());
    return header.type == format::kFliType ? format::kNone : format::kWrongType;
}

format::Code read_fli_frame(Source& source, FliScreen& screen, WalkObserver* observer)
{
    const std::int64_t at = source.position();
    std::span<const std::uint8_t> bytes = source.take(format::kFrameHeaderSize);
    if (bytes.size() != format::kFrameHeaderSize)
        return tell_fault(observer, format::kShortRead, at, [&] { return header_cut_words(source, at); });
    format::FrameHeader head = format::read_frame_header(bytes.first<format::kFrameHeaderSize>());
    if (observer)
        observer->frame(at, head);
    if (head.type != format::kFrameType)
        return tell_fault(observer, format::kDamaged, at, [&] { return wrong_type_words(at, head.type); });
    auto data_size = static_cast<std::int32_t>(head.size - static_cast<std::uint32_t>(format::kFrameHeaderSize));
    if (data_size == 0)
        return format::kNone;
    // The player's buffer is sized by the low 16 bits: a larger frame would overrun it.
    if (data_size > kMaxFrameData)
        return tell_fault(observer, format::kDamaged, at, [&] {
            return at_byte(at) + " is " + grouped(head.size) + " bytes, more than the " +
                   grouped(kMaxFrameData + std::int64_t{format::kFrameHeaderSize}) + " a FLI frame can hold";
        });
    // A frame shorter than its header has a negative data size: the read moves nothing and fails.
    if (data_size < 0)
        return tell_fault(observer, format::kShortRead, at, [&] {
            // The player reads the size as a signed long.
            return below_header_words(at, static_cast<std::int32_t>(head.size), format::kFrameHeaderSize);
        });
    std::span<const std::uint8_t> data = source.take(static_cast<std::size_t>(data_size));
    if (data.size() != static_cast<std::size_t>(data_size))
        return tell_fault(observer, format::kShortRead, at, [&] { return frame_cut_words(source, at, head.size); });
    decode_chunks(data, head.fli_chunk_count(), screen, at < 0 ? -1 : at + std::int64_t{format::kFrameHeaderSize},
                  observer);
    return format::kNone;
}

std::int64_t fli_frame_end(const Source& source, std::int64_t at)
{
    std::int64_t file_end = source.length();
    std::uint8_t bytes[format::kFrameHeaderSize];
    if (at < 0 || at + std::int64_t{format::kFrameHeaderSize} > file_end || !source.read_at(at, bytes))
        return -1;
    format::FrameHeader head =
        format::read_frame_header(std::span<const std::uint8_t, format::kFrameHeaderSize>(bytes));
    std::int64_t end = at + std::int64_t{head.size};
    if (head.type != format::kFrameType || head.size < format::kFrameHeaderSize || end > file_end)
        return -1;
    return end;
}

}  // namespace decoder
