/*
 * Builds FLI files of one fixed picture size, from single chunk bodies up to a whole animation.
 * Bodies are wrapped by chunk(), chunks are joined by frame(), and FliEncoder turns each added
 * picture into a first frame or a delta against the picture it kept from the call before. Colours
 * and pixels are compared separately, so a frame carries a chunk only for what changed. Sizes are
 * checked where pictures and palettes enter, and a wrong one throws std::invalid_argument.
 */
#include "tools/writer/fli_writer.h"

#include "tools/writer/fieldbytes.h"
#include "tools/writer/pixel_bodies.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace writer {
namespace {

using namespace fieldbytes;

// A full colour chunk bounds every colour chunk: a delta packet after the first needs an
// unchanged colour ahead of it, which saves 3 bytes, while its header costs only 2.
constexpr int kMaxColourChunk = kChunkHeaderSize + 2 + 2 + kPaletteBytes;
// delta_frame and first_frame never pick a pixel chunk larger than a copy, so this is
// what keeps every frame they build readable by the player.
static_assert(kMaxColourChunk + kChunkHeaderSize + kPixels <= kMaxFrameData);

constexpr PictureSize kFliSize{kWidth, kHeight};

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void require_picture(const Picture& picture)
{
    if (picture.size() != at(kPixels))
        throw std::invalid_argument("writer: a picture is 64000 bytes");
}

void require_palette(const Palette& palette)
{
    if (palette.size() != at(kPaletteBytes))
        throw std::invalid_argument("writer: a palette is 768 bytes");
}

bool all_zero(const Picture& picture)
{
    return std::all_of(picture.begin(), picture.end(), [](std::uint8_t p) { return p == 0; });
}

// On equal sizes `a` wins, so a copy is kept over a byte run, and a full picture over a delta,
// that saves nothing.
Bytes smaller(Bytes a, Bytes b) { return b.size() < a.size() ? std::move(b) : std::move(a); }

// A pixel chunk that draws the whole picture without looking at the display.
Bytes full_pixel_chunk(const Picture& picture)
{
    if (all_zero(picture))
        return chunk(kBlack, {});
    return smaller(chunk(kCopy, copy_body(picture)), chunk(kBrun, brun_body(picture)));
}

// Gives nothing when the pictures are equal. Otherwise a full picture is the starting candidate,
// so there is still a chunk to return when lc_body() cannot express the change.
std::optional<Bytes> delta_pixel_chunk(const Picture& prev, const Picture& next)
{
    require_picture(prev);
    require_picture(next);
    if (prev == next)
        return std::nullopt;
    Bytes best = full_pixel_chunk(next);
    if (auto lc = lc_body(prev, next))
        best = smaller(std::move(best), chunk(kLc, *lc));
    return best;
}

}  // namespace

Bytes brun_body(const Picture& picture)
{
    require_picture(picture);
    return byte_run_body(picture, kFliSize);
}

std::optional<Bytes> lc_body(const Picture& prev, const Picture& next)
{
    require_picture(prev);
    require_picture(next);
    return delta_fli_body(prev, next, kFliSize);
}

Bytes colour_body_full(const Palette& palette)
{
    require_palette(palette);
    Bytes body;
    put_u16(body, 1);
    put_u8(body, 0);
    put_u8(body, 0);  // a count of 0 stands for 256 colours
    append(body, palette);
    return body;
}

// Each run of changed colours becomes one packet: a skip from the end of the previous packet, a
// count, then the colours. If only colours 2, 3 and 10 differ, the packets are skip 2, count 2 and
// skip 6, count 1. Equal palettes give nothing rather than a body of zero packets.
std::optional<Bytes> colour_body_delta(const Palette& prev, const Palette& next)
{
    require_palette(prev);
    require_palette(next);
    auto same = [&](int c) { return std::equal(prev.begin() + 3 * c, prev.begin() + 3 * c + 3, next.begin() + 3 * c); };
    Bytes packets;
    int count = 0;
    int position = 0;  // the index after the previous packet's last colour
    for (int c = 0; c < kColours;) {
        if (same(c)) {
            ++c;
            continue;
        }
        int end = c + 1;
        while (end < kColours && !same(end))
            ++end;
        // c is at most 255, so the skip fits a byte; only c == 0 can give 256 colours.
        put_u8(packets, c - position);
        // A run of all 256 colours becomes 0, the count that stands for 256; unmasked, put_u8
        // would throw. Runs of 1 to 255 pass unchanged.
        put_u8(packets, (end - c) & 0xFF);
        packets.insert(packets.end(), next.begin() + 3 * c, next.begin() + 3 * end);
        ++count;
        position = c = end;
    }
    if (count == 0)
        return std::nullopt;
    Bytes body;
    put_u16(body, checked<std::uint16_t>(count));
    append(body, packets);
    return body;
}

Bytes copy_body(const Picture& picture)
{
    require_picture(picture);
    return picture;
}

// The size field counts the chunk's own header as well as its body.
Bytes chunk(std::uint16_t type, const Bytes& body)
{
    Bytes out;
    put_u32(out, checked<std::uint32_t>(at(kChunkHeaderSize) + body.size()));
    put_u16(out, type);
    append(out, body);
    return out;
}

Bytes frame(const std::vector<Bytes>& chunks)
{
    Bytes data;
    for (const Bytes& c : chunks)
        append(data, c);
    return frame_raw(checked<std::uint32_t>(at(kFrameHeaderSize) + data.size()), kFrameMagic,
                     checked<std::int16_t>(chunks.size()), data);
}

// Writes `size` and `chunk_count` as given, without comparing them with `data`; frame() is the one
// that derives them. The rest of the header is zero.
Bytes frame_raw(std::uint32_t size, std::uint16_t type, std::int16_t chunk_count, const Bytes& data)
{
    Bytes out;
    put_u32(out, size);
    put_u16(out, type);
    put_u16(out, static_cast<std::uint16_t>(chunk_count));
    out.resize(at(kFrameHeaderSize), 0);
    append(out, data);
    return out;
}

Bytes empty_frame() { return frame({}); }

Bytes header(std::int16_t frame_count, std::uint16_t speed, std::uint32_t file_size)
{
    Bytes out;
    put_u32(out, file_size);
    put_u16(out, kFileMagic);
    put_u16(out, static_cast<std::uint16_t>(frame_count));
    put_u16(out, kWidth);
    put_u16(out, kHeight);
    put_u16(out, 8);  // bits per pixel
    // The fields so far fill 14 bytes; two zero bytes put the speed at offset 16.
    out.resize(16, 0);
    put_u16(out, speed);
    out.resize(at(kFileHeaderSize), 0);
    return out;
}

// Colours go before pixels. When neither changed, the result is a frame header with a chunk count
// of 0.
Bytes delta_frame(const Picture& prev, const Palette& prev_pal, const Picture& next, const Palette& next_pal)
{
    std::vector<Bytes> chunks;
    if (auto colors = colour_body_delta(prev_pal, next_pal))
        chunks.push_back(chunk(kColor, *colors));
    if (auto pixels = delta_pixel_chunk(prev, next))
        chunks.push_back(std::move(*pixels));
    return frame(chunks);
}

Bytes first_frame(const Picture& picture, const Palette& palette)
{
    require_picture(picture);
    return frame({chunk(kColor, colour_body_full(palette)), full_pixel_chunk(picture)});
}

Bytes animation(const std::vector<Picture>& pictures, const std::vector<Palette>& palettes, std::uint16_t speed)
{
    FliEncoder encoder(speed);
    return whole_file(encoder, pictures, palettes);
}

// The state changes only after the frame is built, so a picture refused by an exception leaves the
// encoder as it was. The first picture is copied before the move below empties it, since ring()
// needs it at the end.
Bytes FliEncoder::add(Picture picture, Palette palette)
{
    Bytes out = frames_ == 0 ? first_frame(picture, palette) : delta_frame(last_, last_palette_, picture, palette);
    if (frames_ == 0) {
        first_ = picture;
        first_palette_ = palette;
    }
    ++frames_;
    last_ = std::move(picture);
    last_palette_ = std::move(palette);
    return out;
}

// Looping playback reaches frame 1's picture again through it.
Bytes FliEncoder::ring()
{
    if (frames_ == 0)
        throw std::logic_error("writer: a ring frame needs a first frame");
    // After a single picture, last and first are the same, so this frame has no chunks.
    return delta_frame(last_, last_palette_, first_, first_palette_);
}

// Throws std::out_of_range above 32767 frames, as the count is a signed word, or when the size
// does not fit 32 bits.
Bytes FliEncoder::file_header(std::uint64_t file_size) const
{
    return header(checked<std::int16_t>(frames_), speed_, checked<std::uint32_t>(file_size));
}

}  // namespace writer
