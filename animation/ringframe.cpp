/*
 * Follows the size fields from frame header to frame header without reading the frames' contents.
 * frame_end checks one header and gives the next position; both public functions save the shared
 * file position before using it and restore it afterwards.
 */
#include "animation/ringframe.h"

#include "fli/flirecs.h"
#include "pc/dosfile.h"

namespace vumo {

namespace {

constexpr std::int32_t kFrameHeadSize = sizeof(Framehead);

// Sizes are checked in 64 bits: a frame's size field is 32 bits, unsigned.
std::int32_t frame_end(Dfile f, std::int32_t at, std::int32_t file_end)
{
    StackRecord record(sizeof(Framehead));
    if (std::int64_t{at} + kFrameHeadSize > file_end || dos_seek(f, at, DOS_SEEK_START) != at ||
        dos_rw(f, record.at(), kFrameHeadSize, DOS_READ) != kFrameHeadSize)
        return -1;
    auto head = far_load<Framehead>(record.at());
    // The size counts the header too. In 64 bits, 128 + 0xFFFFFFFF stays 4,294,967,423 and fails
    // the end check instead of wrapping.
    std::int64_t end = std::int64_t{at} + std::uint32_t{head.size};
    if (head.type != FRAME_MAGIC || std::uint32_t{head.size} < kFrameHeadSize || end > file_end)
        return -1;
    return static_cast<std::int32_t>(end);
}

}  // namespace

std::int32_t frame_after(Dfile f, std::int32_t at)
{
    std::int32_t was = dos_tell(f);
    std::int32_t end = frame_end(f, at, dos_seek(f, 0, DOS_SEEK_END));
    dos_seek(f, was, DOS_SEEK_START);
    return end;
}

bool ring_frame_follows(Dfile f, int frame_count)
{
    if (frame_count <= 0)
        return false;
    std::int32_t was = dos_tell(f);
    std::int32_t file_end = dos_seek(f, 0, DOS_SEEK_END);
    std::int32_t at = sizeof(Flihead);
    // Takes frame_count + 1 steps: for 3 frames, the fourth step checks the ring frame. A -1 ends
    // the walk early.
    for (int frame = 0; frame <= frame_count && at >= 0; ++frame)
        at = frame_end(f, at, file_end);
    dos_seek(f, was, DOS_SEEK_START);
    return at >= 0;
}

}  // namespace vumo
