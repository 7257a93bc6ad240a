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
#include "format/status.h"

namespace decoder {

class Source;

// A chunk as the walk met it, once it has been decoded.
struct ChunkSeen {
    std::int64_t offset = -1;  // of its header in the file; -1 where the file has no positions (a pipe)
    format::ChunkHeader head;  // as stored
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

// Tells the observer, if there is one, of a fault, with the words that `words()` makes only then;
// returns `code`.
template <class Words>
format::Code tell_fault(WalkObserver* observer, format::Code code, std::int64_t offset, Words&& words)
{
    if (observer)
        observer->fault(offset, words());
    return code;
}

// A count of bytes as the words of a fault write it: groups of three digits apart, 1,204,332.
std::string grouped(std::int64_t value);

// "0xF1FA": a type word as the words of a fault write it.
std::string hex_word(std::uint16_t value);

// " at byte N", or nothing where the offset is not known.
std::string at_byte(std::int64_t offset);

// The words for the faults that both variants share, for the frame whose header is at `at`.
std::string header_cut_words(const Source& source, std::int64_t at);
std::string frame_cut_words(const Source& source, std::int64_t at, std::uint32_t size);
std::string wrong_type_words(std::int64_t at, std::uint16_t type);
std::string below_header_words(std::int64_t at, std::uint32_t size, std::size_t header_size);

}  // namespace decoder
