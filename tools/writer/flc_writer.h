// Builds FLC files (type 0xAF12): pictures of any one size, colours of 8 bits, a pause in
// milliseconds.
//
// Each frame carries its colours as COLOR_256 packets (all of them in frame 1, then only those
// that changed) and its picture in the smallest of COPY, BYTE_RUN, DELTA_FLI, DELTA_FLC and
// BLACK; frame 1 is drawn whole, without leaning on the black picture before it, so that a
// reader may start there. The header's oframe1 and oframe2 point at frames 1 and 2.
//
// For fixtures, FlcSettings can also fix each frame's form and add what other writers put into
// their files: a prefix chunk, a postage stamp, unknown chunks, chunks padded to an even size,
// and oframes left at 0.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/writer/animation_encoder.h"
#include "tools/writer/fli_writer.h"

namespace writer {

constexpr std::uint16_t kFlcFileMagic = 0xAF12;
constexpr std::uint16_t kPrefixMagic = 0xF100;
// The colour chunk of 8-bit components, the word-oriented delta and the preview picture; the
// other chunk types are FLI's (ChunkType): kColor is COLOR_64, kLc is DELTA_FLI.
enum FlcChunkType : std::uint16_t { kColor256 = 4, kDeltaFlc = 7, kPostageStamp = 18 };
// The most pixels a picture may have: readers refuse larger ones rather than hold them.
constexpr std::size_t kMaxFlcPixels = std::size_t{1} << 26;
constexpr int kMaxFlcFrames = 65535;  // the frame count is an unsigned word

// Which pixel chunk a frame carries.
enum class PixelForm { kSmallest, kCopy, kByteRun, kDeltaFli, kDeltaFlc, kBlack };

struct FlcSettings {
    PictureSize size;
    std::uint32_t speed_ms = 70;
    // aspect_dx pixels across are as long as aspect_dy down; 0 and 0 for unknown.
    std::uint16_t aspect_dx = 0, aspect_dy = 0;

    // For fixtures. forms[i] is frame i + 1's form, the ring frame's after the last; frames past
    // the list take the smallest. A fixed delta form in frame 1 changes the black picture before
    // it; a fixed form that cannot say the change is refused with std::invalid_argument.
    std::vector<PixelForm> forms;
    bool prefix_chunk = false;   // a prefix chunk (0xF100) of settings between header and frame 1
    bool postage_stamp = false;  // a PSTAMP chunk, a small preview, first in frame 1
    // A chunk of this type, with a few bytes of body, before each frame's pixel chunk.
    std::optional<std::uint16_t> unknown_chunk;
    bool pad_chunks = false;  // a byte more in each chunk of an odd size, counted in its size
    bool zero_oframes = false;
};

class FlcEncoder : public AnimationEncoder {
public:
    // Throws std::invalid_argument for a size outside 1 to 65535 a side or above kMaxFlcPixels.
    explicit FlcEncoder(FlcSettings settings);
    int header_size() const override { return kFileHeaderSize; }
    Bytes lead() override;
    // Pictures of the settings' size, palettes of 768 bytes of 8-bit components.
    Bytes add(Picture picture, Palette palette) override;
    Bytes ring() override;
    // Throws std::out_of_range past 65535 frames or a size of 2^32 bytes.
    Bytes file_header(std::uint64_t file_size) const override;

private:
    Bytes next_frame(const Picture& prev, const Palette& prev_palette, const Picture& next, const Palette& next_palette,
                     bool first);
    PixelForm form_of(int frame) const;
    Bytes finish_chunk(std::uint16_t type, Bytes body) const;

    FlcSettings settings_;
    int frames_ = 0;
    std::uint32_t lead_size_ = 0;
    std::uint32_t first_frame_size_ = 0;
    Picture first_, last_;
    Palette first_palette_, last_palette_;
};

// A whole FLC file in memory: header, lead, frames 1..N and the ring frame.
Bytes flc_animation(const FlcSettings& settings, const std::vector<Picture>& pictures,
                    const std::vector<Palette>& palettes);

}  // namespace writer
