// The three records of the container (file header, frame header, chunk header), the type words
// and the chunk type codes, read from the bytes as they lie in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/bytes.h"

namespace format {

inline constexpr std::size_t kFileHeaderSize = 128;
inline constexpr std::size_t kFrameHeaderSize = 16;
inline constexpr std::size_t kChunkHeaderSize = 6;

inline constexpr std::uint16_t kFliType = 0xAF11;
inline constexpr std::uint16_t kFlcType = 0xAF12;
inline constexpr std::uint16_t kFrameType = 0xF1FA;

// Chunk type codes. FLI files use COLOR_64, DELTA_FLI, BLACK, BYTE_RUN and COPY; the others
// belong to the extended variant.
enum ChunkType : std::uint16_t {
    COLOR_256 = 4,
    DELTA_FLC = 7,
    COLOR_64 = 11,
    DELTA_FLI = 12,
    BLACK = 13,
    BYTE_RUN = 15,
    COPY = 16,
    PSTAMP = 18,
};

// The fields of the 128-byte file header that a reader uses, each as stored. `frames` is the
// frame count without the ring frame (FLI reads it as signed); FLI's speed is the low word of
// `speed`, FLC's the whole long.
struct FileHeader {
    std::uint32_t size = 0;
    std::uint16_t type = 0;
    std::uint16_t frames = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t depth = 0;
    std::uint16_t flags = 0;
    std::uint32_t speed = 0;
    std::uint16_t aspect_dx = 0;
    std::uint16_t aspect_dy = 0;
    std::uint32_t oframe1 = 0;
    std::uint32_t oframe2 = 0;
    // Informational only (FLC: MS-DOS dates and the writing programs' serial numbers), for those
    // who inspect a file.
    std::uint32_t created = 0;
    std::uint32_t creator = 0;
    std::uint32_t updated = 0;
    std::uint32_t updater = 0;

    std::int16_t fli_frame_count() const { return static_cast<std::int16_t>(frames); }
    std::uint16_t fli_speed() const { return static_cast<std::uint16_t>(speed & 0xFFFFu); }
};

struct FrameHeader {
    std::uint32_t size = 0;  // the whole frame, this header included
    std::uint16_t type = 0;
    std::uint16_t chunks = 0;  // FLI reads it as signed: zero or less decodes no chunk

    std::int16_t fli_chunk_count() const { return static_cast<std::int16_t>(chunks); }
};

struct ChunkHeader {
    std::uint32_t size = 0;  // the whole chunk, this header included
    std::uint16_t type = 0;
};

inline FileHeader read_file_header(std::span<const std::uint8_t, kFileHeaderSize> b)
{
    FileHeader h;
    h.size = load32(b, 0);
    h.type = load16(b, 4);
    h.frames = load16(b, 6);
    h.width = load16(b, 8);
    h.height = load16(b, 10);
    h.depth = load16(b, 12);
    h.flags = load16(b, 14);
    h.speed = load32(b, 16);
    h.aspect_dx = load16(b, 38);
    h.aspect_dy = load16(b, 40);
    h.oframe1 = load32(b, 80);
    h.oframe2 = load32(b, 84);
    h.created = load32(b, 22);
    h.creator = load32(b, 26);
    h.updated = load32(b, 30);
    h.updater = load32(b, 34);
    return h;
}

inline FrameHeader read_frame_header(std::span<const std::uint8_t, kFrameHeaderSize> b)
{
    return {load32(b, 0), load16(b, 4), load16(b, 6)};
}

inline ChunkHeader read_chunk_header(std::span<const std::uint8_t, kChunkHeaderSize> b)
{
    return {load32(b, 0), load16(b, 4)};
}

}  // namespace format
