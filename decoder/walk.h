// What the decoder meets on its walk through a file, told as it goes to a caller that asks (an
// inspector of files): where each frame, prefix chunk and chunk lies, the picture and colours
// after each chunk, and where and why the walk failed. The walk is the decoder's own, so what is
// told is exactly what playback reads; told to no one, the decoder does nothing more than before.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "format/colour.h"
#include "format/records.h"

namespace decoder {

// A chunk as the walk met it, once it has been decoded.
struct ChunkSeen {
    std::int64_t offset = -1;                  // of its header in the file; -1 where the file has no positions (a pipe)
    format::ChunkHeader head;                  // as stored
    std::span<const std::uint8_t> pixels;      // the picture after it
    const format::Colours* colours = nullptr;  // the colours after it: FLI's registers (6 bits), FLC's 8 bits
};

class WalkObserver {
public:
    virtual ~WalkObserver() = default;
    // A prefix chunk stepped over before a frame.
    virtual void prefix(std::int64_t offset, const format::ChunkHeader& head) = 0;
    // A frame header, read before the frame's data is.
    virtual void frame(std::int64_t offset, const format::FrameHeader& head) = 0;
    virtual void chunk(const ChunkSeen& chunk) = 0;
    // The walk failed in the frame it was reading: the record at fault (-1 where the file has no
    // positions) and the words that follow "frame N" after the code's message, such as "ends at
    // byte 1,204,332, the file at 1,198,080".
    virtual void fault(std::int64_t offset, const std::string& words) = 0;
};

}  // namespace decoder
