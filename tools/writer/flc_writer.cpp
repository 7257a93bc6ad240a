#include "tools/writer/flc_writer.h"

#include "tools/writer/fieldbytes.h"
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace writer {
namespace {

using namespace fieldbytes;

void put_u16_at(Bytes& out, std::size_t offset, std::uint16_t value)
{
    out[offset] = static_cast<std::uint8_t>(value & 0xFF);
    out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32_at(Bytes& out, std::size_t offset, std::uint32_t value)
{
    put_u16_at(out, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    put_u16_at(out, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// Header fields that FLI's header leaves at 0.
constexpr std::uint16_t kDepth = 8;
constexpr std::uint16_t kFlagsClosed = 3;  // "closed and up to date", as careful writers leave it
constexpr std::size_t kSpeedAt = 16, kFlagsAt = 14, kAspectAt = 38, kOframe1At = 80, kOframe2At = 84;

// What the prefix chunk carries does not matter to a reader, which skips it whole; these bytes
// stand for another program's settings.
const Bytes kPrefixSettings = {'v', 'u', 'm', 'o', 0, 1, 2, 3};
// The body of an unknown chunk: it looks like the start of a chunk header, so that a reader
// that walks into it instead of skipping it goes wrong.
const Bytes kUnknownBody = {0x06, 0x00, 0x00, 0x00, kBlack, 0x00};
// The postage stamp is at most this small, the size other writers keep it to.
constexpr int kStampWidth = 8, kStampHeight = 5;

void require_size(PictureSize size)
{
    if (size.width < 1 || size.height < 1 || size.width > 0xFFFF || size.height > 0xFFFF) {
        throw std::invalid_argument("writer: an FLC picture's sides are 1 to 65535 pixels");
    }
    if (size.pixels() > kMaxFlcPixels)
        throw std::invalid_argument("writer: an FLC picture is at most 2^26 pixels");
}

bool all_zero(const Picture& picture)
{
    return std::all_of(picture.begin(), picture.end(), [](std::uint8_t p) { return p == 0; });
}

struct PixelChunk {
    std::uint16_t type;
    Bytes body;
};

// The forms that a delta form falls back to when it cannot say the change: nothing changed
// (an empty band) is still a chunk of that form when the form is fixed.
Bytes empty_delta_fli() { return Bytes(4, 0); }
Bytes empty_delta_flc() { return Bytes(2, 0); }

std::optional<PixelChunk> fixed_pixel_chunk(PixelForm form, const Picture& prev, const Picture& next, PictureSize size)
{
    switch (form) {
    case PixelForm::kCopy: return PixelChunk{kCopy, next};
    case PixelForm::kByteRun: return PixelChunk{kBrun, byte_run_body(next, size)};
    case PixelForm::kBlack:
        if (!all_zero(next))
            throw std::invalid_argument("writer: BLACK for a picture that is not all colour 0");
        return PixelChunk{kBlack, {}};
    case PixelForm::kDeltaFli: {
        if (prev == next)
            return PixelChunk{kLc, empty_delta_fli()};
        auto body = delta_fli_body(prev, next, size);
        if (!body)
            throw std::invalid_argument("writer: a line needs more than 255 DELTA_FLI packets");
        return PixelChunk{kLc, std::move(*body)};
    }
    case PixelForm::kDeltaFlc: {
        if (prev == next)
            return PixelChunk{kDeltaFlc, empty_delta_flc()};
        auto body = delta_flc_body(prev, next, size);
        if (!body)
            throw std::invalid_argument("writer: a line needs more DELTA_FLC packets than its count holds");
        return PixelChunk{kDeltaFlc, std::move(*body)};
    }
    case PixelForm::kSmallest: break;
    }
    return std::nullopt;
}

void keep_smaller(PixelChunk& best, std::uint16_t type, std::optional<Bytes> body)
{
    if (body && body->size() < best.body.size())
        best = {type, std::move(*body)};
}

// The whole picture, whatever was there before: BLACK, or the smaller of COPY and BYTE_RUN.
PixelChunk full_pixel_chunk(const Picture& picture, PictureSize size)
{
    if (all_zero(picture))
        return {kBlack, {}};
    PixelChunk best{kCopy, picture};
    keep_smaller(best, kBrun, byte_run_body(picture, size));
    return best;
}

// The smallest chunk from prev to next; none when nothing changed.
std::optional<PixelChunk> smallest_pixel_chunk(const Picture& prev, const Picture& next, PictureSize size)
{
    if (prev == next)
        return std::nullopt;
    PixelChunk best = full_pixel_chunk(next, size);
    keep_smaller(best, kLc, delta_fli_body(prev, next, size));
    keep_smaller(best, kDeltaFlc, delta_flc_body(prev, next, size));
    return best;
}

// A preview of the picture, nearest-sampled to at most 8 x 5, as a PSTAMP body: its height,
// width and colour translation (1: its own six-level colour cube; readers skip the chunk
// anyway), then one COPY chunk of the preview's pixels.
Bytes postage_stamp_body(const Picture& picture, PictureSize size)
{
    const int width = std::min(size.width, kStampWidth), height = std::min(size.height, kStampHeight);
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t from_y = static_cast<std::size_t>(y * size.height / height);
            const std::size_t from_x = static_cast<std::size_t>(x * size.width / width);
            pixels.push_back(picture[from_y * static_cast<std::size_t>(size.width) + from_x]);
        }
    }
    Bytes body;
    put_u16(body, checked<std::uint16_t>(height));
    put_u16(body, checked<std::uint16_t>(width));
    put_u16(body, 1);
    const Bytes copy = chunk(kCopy, pixels);
    body.insert(body.end(), copy.begin(), copy.end());
    return body;
}

void require_palette(const Palette& palette)
{
    if (palette.size() != static_cast<std::size_t>(kPaletteBytes)) {
        throw std::invalid_argument("writer: a palette is 768 bytes");
    }
}

}  // namespace

FlcEncoder::FlcEncoder(FlcSettings settings) : settings_(std::move(settings)) { require_size(settings_.size); }

Bytes FlcEncoder::lead()
{
    if (!settings_.prefix_chunk)
        return {};
    // Laid out as a frame header with no chunks, the settings after it.
    Bytes out =
        frame_raw(checked<std::uint32_t>(kFrameHeaderSize + kPrefixSettings.size()), kPrefixMagic, 0, kPrefixSettings);
    lead_size_ = checked<std::uint32_t>(out.size());
    return out;
}

PixelForm FlcEncoder::form_of(int frame) const
{
    const auto index = static_cast<std::size_t>(frame);
    return index < settings_.forms.size() ? settings_.forms[index] : PixelForm::kSmallest;
}

Bytes FlcEncoder::finish_chunk(std::uint16_t type, Bytes body) const
{
    if (settings_.pad_chunks && (kChunkHeaderSize + body.size()) % 2 != 0)
        body.push_back(0);
    return chunk(type, body);
}

Bytes FlcEncoder::next_frame(const Picture& prev, const Palette& prev_palette, const Picture& next,
                             const Palette& next_palette, bool first)
{
    if (next.size() != settings_.size.pixels())
        throw std::invalid_argument("writer: a picture of another size");
    require_palette(next_palette);
    std::vector<Bytes> chunks;
    if (first && settings_.postage_stamp) {
        chunks.push_back(finish_chunk(kPostageStamp, postage_stamp_body(next, settings_.size)));
    }
    if (first) {
        chunks.push_back(finish_chunk(kColor256, colour_body_full(next_palette)));
    } else if (auto colours = colour_body_delta(prev_palette, next_palette)) {
        chunks.push_back(finish_chunk(kColor256, std::move(*colours)));
    }
    if (settings_.unknown_chunk)
        chunks.push_back(finish_chunk(*settings_.unknown_chunk, kUnknownBody));

    std::optional<PixelChunk> pixels = fixed_pixel_chunk(form_of(frames_), prev, next, settings_.size);
    if (!pixels)
        pixels = first ? full_pixel_chunk(next, settings_.size) : smallest_pixel_chunk(prev, next, settings_.size);
    if (pixels)
        chunks.push_back(finish_chunk(pixels->type, std::move(pixels->body)));
    return frame(chunks);
}

Bytes FlcEncoder::add(Picture picture, Palette palette)
{
    Bytes out;
    if (frames_ == 0) {
        // Before frame 1 every pixel is colour 0; only a fixed delta form looks at that.
        out = next_frame(Picture(settings_.size.pixels(), 0), {}, picture, palette, true);
        first_frame_size_ = checked<std::uint32_t>(out.size());
        first_ = picture;
        first_palette_ = palette;
    } else {
        out = next_frame(last_, last_palette_, picture, palette, false);
    }
    ++frames_;
    last_ = std::move(picture);
    last_palette_ = std::move(palette);
    return out;
}

// Looping playback reaches frame 1's picture again through it.
Bytes FlcEncoder::ring()
{
    if (frames_ == 0)
        throw std::logic_error("writer: a ring frame needs a first frame");
    return next_frame(last_, last_palette_, first_, first_palette_, false);
}

Bytes FlcEncoder::file_header(std::uint64_t file_size) const
{
    Bytes out;
    put_u32(out, checked<std::uint32_t>(file_size));
    put_u16(out, kFlcFileMagic);
    put_u16(out, checked<std::uint16_t>(frames_));
    put_u16(out, checked<std::uint16_t>(settings_.size.width));
    put_u16(out, checked<std::uint16_t>(settings_.size.height));
    put_u16(out, kDepth);
    out.resize(static_cast<std::size_t>(kFileHeaderSize), 0);
    put_u16_at(out, kFlagsAt, kFlagsClosed);
    put_u32_at(out, kSpeedAt, settings_.speed_ms);
    put_u16_at(out, kAspectAt, settings_.aspect_dx);
    put_u16_at(out, kAspectAt + 2, settings_.aspect_dy);
    if (!settings_.zero_oframes) {
        const std::uint32_t oframe1 = checked<std::uint32_t>(kFileHeaderSize + std::uint64_t{lead_size_});
        put_u32_at(out, kOframe1At, oframe1);
        put_u32_at(out, kOframe2At, checked<std::uint32_t>(std::uint64_t{oframe1} + first_frame_size_));
    }
    return out;
}

Bytes flc_animation(const FlcSettings& settings, const std::vector<Picture>& pictures,
                    const std::vector<Palette>& palettes)
{
    FlcEncoder encoder(settings);
    return whole_file(encoder, pictures, palettes);
}

}  // namespace writer
