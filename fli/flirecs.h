// The records of a FLI file, as typed views of the bytes in PC memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/records.h"
#include "pc/pctypes.h"

inline constexpr std::uint16_t FLIHEAD_MAGIC = format::kFliType;
inline constexpr std::uint16_t FRAME_MAGIC = format::kFrameType;

inline constexpr std::uint16_t CHUNK_COLOR = format::COLOR_64;
inline constexpr std::uint16_t CHUNK_LC = format::DELTA_FLI;
inline constexpr std::uint16_t CHUNK_BLACK = format::BLACK;
inline constexpr std::uint16_t CHUNK_BRUN = format::BYTE_RUN;
inline constexpr std::uint16_t CHUNK_COPY = format::COPY;

// The 128 bytes at the start of the file.
struct Flihead {
    Le32 size;
    Le16 type;          // FLIHEAD_MAGIC
    Le16s frame_count;  // frames of the animation, the ring frame not counted
    Le16 width;
    Le16 height;
    Le16 depth;
    Le16 flags;
    Le16 speed;  // pause between frames, in units of 65 clock units
    std::uint8_t reserved[110];
};

// The 16 bytes in front of every frame.
struct Framehead {
    Le32 size;  // the whole frame, this header included
    Le16 type;  // FRAME_MAGIC
    Le16s chunk_count;
    std::uint8_t reserved[8];
};

// The 6 bytes in front of every chunk of a frame.
struct Chunkhead {
    Le32 size;  // the whole chunk, this header included
    Le16 type;
};

static_assert(sizeof(Flihead) == format::kFileHeaderSize);
static_assert(sizeof(Framehead) == format::kFrameHeaderSize);
static_assert(sizeof(Chunkhead) == format::kChunkHeaderSize);
static_assert(offsetof(Flihead, speed) == 16);
