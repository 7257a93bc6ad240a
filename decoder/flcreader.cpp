#include "decoder/flcreader.h"

#include <algorithm>

#include "decoder/faultwords.h"

#include "format/byterun.h"
#include "format/colorpackets.h"
#include "format/deltaflc.h"
#include "format/deltafli.h"
#include "format/picture.h"
#include "format/reader.h"
#include "format/wholepicture.h"

namespace decoder {

namespace {

constexpr std::uint16_t kPrefixType = 0xF100;
// Frame-level types of other variants of the format, which hold tables this reader has no use for.
constexpr std::uint16_t kOtherVariantTypes[] = {0xF1FB, 0xF1FC};

Fault damaged(std::string message = {}) { return {format::kDamaged, std::move(message)}; }

// The six bytes that a prefix chunk and a frame header begin with: a long size and a word type.
struct Lead {
    std::uint32_t size = 0;
    std::uint16_t type = 0;
};

bool lead_at(const Source& source, std::int64_t at, Lead& lead)
{
    std::uint8_t bytes[format::kChunkHeaderSize];
    if (!source.read_at(at, bytes))
        return false;
    format::ChunkHeader head =
        format::read_chunk_header(std::span<const std::uint8_t, format::kChunkHeaderSize>(bytes));
    lead = {head.size, head.type};
    return true;
}

// Where the frame that a prefix chunk may stand before begins: past every prefix chunk from `at`
// on. -1 where the file ends first or a prefix chunk is smaller than its own header.
std::int64_t past_prefixes(const Source& source, std::int64_t at)
{
    Lead lead;
    while (lead_at(source, at, lead) && lead.type == kPrefixType) {
        if (lead.size < format::kChunkHeaderSize)
            return -1;
        at += lead.size;
    }
    return at;
}

// Colour packets onto the colours shown: 8-bit components as they stand, 6-bit ones as the
// player's display shows them.
template <class Component>
void decode_colours(format::Reader in, FlcScreen& screen, Component component)
{
    format::walk_colour_packets(in, [&](int first, std::span<const std::uint8_t> named) {
        auto at = static_cast<std::size_t>(3 * first);
        for (std::size_t c = 0; c < named.size(); ++c)
            screen.colours[at + c] = component(named[c]);
    });
    screen.colours_changed = true;
}

// One chunk, its body cut to the chunk: nothing is read past a chunk's end. False for damage.
bool decode_chunk(std::uint16_t type, std::span<const std::uint8_t> body, FlcScreen& screen,
                  format::ClippedPicture& picture)
{
    format::Reader in(body);
    switch (type) {
    case format::COLOR_256: decode_colours(in, screen, [](std::uint8_t v) { return v; }); break;
    case format::COLOR_64: decode_colours(in, screen, format::expand_component); break;
    case format::DELTA_FLC: return format::decode_delta_flc(in, picture);
    case format::DELTA_FLI: format::decode_delta_fli(in, picture); break;
    case format::BLACK: format::decode_black(picture); break;
    case format::BYTE_RUN: format::decode_byte_run_by_width(in, picture); break;
    case format::COPY: format::decode_copy(in, picture, static_cast<std::size_t>(picture.size())); break;
    default: break;  // a preview picture (PSTAMP) and kinds unknown here are stepped over by size
    }
    return true;
}

// The walk over a frame's chunks, each by its full 32-bit size: the next starts where the size
// says, whatever its body used (a writer may pad a chunk). A chunk smaller than its header or
// running past the frame is damage; a frame whose data ends before its chunk count is reached
// ends there, as the player's walk does.
Fault decode_chunks(std::span<const std::uint8_t> data, int chunk_count, FlcScreen& screen, std::int64_t data_offset,
                    WalkObserver* observer)
{
    format::ClippedPicture picture(screen.pixels, screen.width, screen.height);
    std::size_t at = 0;
    for (int i = 0; i < chunk_count; ++i) {
        std::size_t remaining = data.size() - at;
        if (remaining < format::kChunkHeaderSize)
            break;
        format::ChunkHeader head = format::read_chunk_header(data.subspan(at).first<format::kChunkHeaderSize>());
        const std::int64_t offset = data_offset < 0 ? -1 : data_offset + static_cast<std::int64_t>(at);
        if (head.size < format::kChunkHeaderSize || head.size > remaining) {
            tell_fault(observer, format::kDamaged, offset, [&] {
                return "has a chunk" + at_byte(offset) + " of " + grouped(head.size) + " bytes, " +
                       (head.size < format::kChunkHeaderSize
                            ? std::string("less than its 6-byte header")
                            : "where " + grouped(static_cast<std::int64_t>(remaining)) + " are left in the frame");
            });
            return damaged();
        }
        std::span<const std::uint8_t> body =
            data.subspan(at + format::kChunkHeaderSize, head.size - format::kChunkHeaderSize);
        if (!decode_chunk(head.type, body, screen, picture)) {
            tell_fault(observer, format::kDamaged, offset, [&] {
                return "has a DELTA_FLC chunk" + at_byte(offset) + " with a word that means nothing (top bits 01)";
            });
            return damaged();
        }
        if (observer)
            observer->chunk({offset, head, screen.pixels, &screen.colours});
        at += head.size;
    }
    return {};
}

std::string size_words(const format::FileHeader& h)
{
    return std::to_string(h.width) + " x " + std::to_string(h.height);
}

}  // namespace

Fault check_flc_header(const format::FileHeader& header, const Source& source, FlcLayout& layout)
{
    const std::string refused = format::message(format::kWrongType);
    if (header.width == 0)
        return {format::kWrongType, refused + ": its width is 0"};
    if (header.height == 0)
        return {format::kWrongType, refused + ": its height is 0"};
    if (header.depth != 8 && header.depth != 0)
        return {format::kWrongType, refused + ": " + std::to_string(header.depth) + " bits a pixel, where 8 are read"};
    if (std::int64_t{header.width} * header.height > kLargestFlcPicture)
        return {format::kWrongResolution,
                "picture too large: " + size_words(header) + " pixels, more than 8192 x 8192"};
    layout.first_frame = header.oframe1 == 0 ? std::int64_t{format::kFileHeaderSize} : std::int64_t{header.oframe1};
    layout.second_frame = header.oframe2;
    // Only a file that can be looked into is checked here; a pipe's frame 1 is checked as it is read.
    std::int64_t length = source.length();
    if (length < 0)
        return {};
    std::int64_t frame = past_prefixes(source, layout.first_frame);
    Lead lead;
    if (header.oframe1 != 0 && (layout.first_frame < std::int64_t{format::kFileHeaderSize} || frame < 0 ||
                                !lead_at(source, frame, lead) || lead.type != format::kFrameType))
        return damaged(format::message(format::kDamaged) + std::string(": frame 1 is not where the header says"));
    return {};
}

Fault read_flc_frame(Source& source, FlcScreen& screen, WalkObserver* observer)
{
    const Fault too_short{format::kShortRead, {}};
    format::FrameHeader head;
    std::int64_t frame_at = -1;
    for (;;) {
        frame_at = source.position();
        std::span<const std::uint8_t> bytes = source.take(format::kChunkHeaderSize);
        if (bytes.size() != format::kChunkHeaderSize) {
            tell_fault(observer, too_short.code, frame_at, [&] { return header_cut_words(source, frame_at); });
            return too_short;
        }
        format::ChunkHeader lead = format::read_chunk_header(bytes.first<format::kChunkHeaderSize>());
        if (lead.type != kPrefixType) {
            std::span<const std::uint8_t> rest = source.take(format::kFrameHeaderSize - format::kChunkHeaderSize);
            if (rest.size() != format::kFrameHeaderSize - format::kChunkHeaderSize) {
                tell_fault(observer, too_short.code, frame_at, [&] { return header_cut_words(source, frame_at); });
                return too_short;
            }
            head = {lead.size, lead.type, format::load16(rest, 0)};
            break;
        }
        if (observer)
            observer->prefix(frame_at, lead);
        if (lead.size < format::kChunkHeaderSize) {
            tell_fault(observer, format::kDamaged, frame_at, [&] {
                return "has a prefix chunk before it" + at_byte(frame_at) + " of " + grouped(lead.size) +
                       " bytes, less than its 6-byte header";
            });
            return damaged();
        }
        if (!source.skip(std::int64_t{lead.size} - std::int64_t{format::kChunkHeaderSize})) {
            tell_fault(observer, too_short.code, frame_at, [&] {
                return "has a prefix chunk before it that " + frame_cut_words(source, frame_at, lead.size);
            });
            return too_short;
        }
    }
    if (observer)
        observer->frame(frame_at, head);
    if (std::find(std::begin(kOtherVariantTypes), std::end(kOtherVariantTypes), head.type) !=
        std::end(kOtherVariantTypes)) {
        tell_fault(observer, format::kDamaged, frame_at, [&] {
            return at_byte(frame_at) + " holds a table of another variant of the format (type " + hex_word(head.type) +
                   ")";
        });
        return damaged(format::message(format::kDamaged) + std::string(": a frame of another variant of the format"));
    }
    if (head.type != format::kFrameType || head.size < format::kFrameHeaderSize) {
        tell_fault(observer, format::kDamaged, frame_at, [&] {
            return head.type != format::kFrameType ? wrong_type_words(frame_at, head.type)
                                                   : below_header_words(frame_at, head.size, format::kFrameHeaderSize);
        });
        return damaged();
    }
    std::size_t data_size = head.size - format::kFrameHeaderSize;
    std::int64_t at = source.position();
    std::int64_t length = source.length();
    // A frame that the file cannot hold is cut short, whatever its header claims: nothing is
    // allocated for bytes that are not there.
    if (at >= 0 && length >= 0 && at + static_cast<std::int64_t>(data_size) > length) {
        tell_fault(observer, too_short.code, frame_at, [&] { return frame_cut_words(source, frame_at, head.size); });
        return too_short;
    }
    // Where there is no length to bound it, a frame larger than any picture needs would only make
    // the reader hold what the pipe goes on sending.
    if (length < 0 && std::int64_t{head.size} > kLargestFlcFrame) {
        tell_fault(observer, format::kDamaged, frame_at, [&] {
            return at_byte(frame_at) + " claims " + std::to_string(head.size) + " bytes, more than a frame read from a stream may hold";
        });
        return damaged();
    }
    std::span<const std::uint8_t> data = source.take(data_size);
    if (data.size() != data_size) {
        tell_fault(observer, too_short.code, frame_at, [&] { return frame_cut_words(source, frame_at, head.size); });
        return too_short;
    }
    return decode_chunks(data, head.chunks, screen, at, observer);
}

void tell_prefixes(const Source& source, std::int64_t from, std::int64_t to, WalkObserver& observer)
{
    Lead lead;
    while (from < to && lead_at(source, from, lead) && lead.type == kPrefixType &&
           lead.size >= format::kChunkHeaderSize && from + std::int64_t{lead.size} <= to) {
        observer.prefix(from, {lead.size, lead.type});
        from += lead.size;
    }
}

std::int64_t flc_frame_end(const Source& source, std::int64_t at)
{
    std::int64_t frame = past_prefixes(source, at);
    std::int64_t length = source.length();
    Lead lead;
    if (frame < 0 || length < 0 || frame + std::int64_t{format::kFrameHeaderSize} > length ||
        !lead_at(source, frame, lead))
        return -1;
    std::int64_t end = frame + std::int64_t{lead.size};
    if (lead.type != format::kFrameType || lead.size < format::kFrameHeaderSize || end > length)
        return -1;
    return end;
}

}  // namespace decoder
