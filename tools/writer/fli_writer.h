// Builds FLI files byte by byte, for test fixtures, benchmarks and the vumo-fliwrite tool.
//
// Everything here is plain host code over byte vectors: it knows nothing of
// the player, so a fixture made with it checks the player against the file
// format rather than against itself. Sizes that a field cannot hold and
// pictures or palettes of the wrong length are refused with an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/writer/animation_encoder.h"

namespace writer {

constexpr int kWidth = 320, kHeight = 200, kPixels = 64000;
constexpr int kColours = 256, kPaletteBytes = 768;

constexpr std::uint16_t kFileMagic = 0xAF11;
constexpr std::uint16_t kFrameMagic = 0xF1FA;
constexpr int kFileHeaderSize = 128, kFrameHeaderSize = 16, kChunkHeaderSize = 6;
// The player reads a frame's data into one heap block of at most this size.
constexpr int kMaxFrameData = 65535;

// In a FLI file a Picture is 64000 colour indices, rows of 320 from the top, and a Palette's
// components have 6 bits.

enum ChunkType : std::uint16_t { kColor = 11, kLc = 12, kBlack = 13, kBrun = 15, kCopy = 16 };

// Chunk bodies (without the 6-byte chunk header).

// All 200 line records; every line is encoded on its own, never running into the next.
Bytes brun_body(const Picture& picture);
// The band from the first to the last changed line; nullopt when nothing changed
// or when some line would need more than 255 packets.
std::optional<Bytes> lc_body(const Picture& prev, const Picture& next);
// One packet of all 256 colours.
Bytes colour_body_full(const Palette& palette);
// Only the changed colours; nullopt when none changed.
std::optional<Bytes> colour_body_delta(const Palette& prev, const Palette& next);
Bytes copy_body(const Picture& picture);

// Containers.

// A 6-byte chunk header and the body; any type code, so that fixtures can hold unknown chunks.
Bytes chunk(std::uint16_t type, const Bytes& body);
// A 16-byte frame header and the chunks back to back.
Bytes frame(const std::vector<Bytes>& chunks);
// A frame header with exactly these fields, then data: for damaged fixtures.
Bytes frame_raw(std::uint32_t size, std::uint16_t type, std::int16_t chunk_count, const Bytes& data);
// A frame of size 16 with no chunks.
Bytes empty_frame();
// The 128-byte file header.
Bytes header(std::int16_t frame_count, std::uint16_t speed, std::uint32_t file_size = 0);

// Whole frames, always within kMaxFrameData bytes of data.

// The smallest frame that turns (prev, prev_pal) into (next, next_pal): a colour chunk
// only for changed colours, then the smallest pixel chunk (none when the picture stays).
Bytes delta_frame(const Picture& prev, const Palette& prev_pal, const Picture& next, const Palette& next_pal);
// A frame that sets every colour and every pixel, whatever the display held before.
Bytes first_frame(const Picture& picture, const Palette& palette);
// A whole file: header, frame 1, delta frames 2..N and the ring frame from N back to 1.
Bytes animation(const std::vector<Picture>& pictures, const std::vector<Palette>& palettes, std::uint16_t speed);

// The same one picture at a time: first_frame, then delta_frame from each picture to the next.
class FliEncoder : public AnimationEncoder {
public:
    explicit FliEncoder(std::uint16_t speed) : speed_(speed) {}
    int header_size() const override { return kFileHeaderSize; }
    Bytes add(Picture picture, Palette palette) override;
    Bytes ring() override;
    // Throws std::out_of_range past 32767 frames or a size of 2^32 bytes.
    Bytes file_header(std::uint64_t file_size) const override;

private:
    std::uint16_t speed_;
    int frames_ = 0;
    Picture first_, last_;
    Palette first_palette_, last_palette_;
};

}  // namespace writer
