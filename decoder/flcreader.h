// A FLC file's header and frames, read and decoded by the extended variant's rules: any picture
// size, colours of 8 bits (and 6-bit ones shown as the player shows them), 32-bit chunk sizes, a
// prefix chunk before a frame, and the offsets of frames 1 and 2 in the header.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "decoder/source.h"
#include "decoder/walk.h"
#include "format/colour.h"
#include "format/records.h"
#include "format/status.h"

namespace decoder {

// The largest picture read: 2^26 pixels (64 Mi, such as 8192 x 8192). A decoder holds two of
// them, so a file that claims more is refused before anything is allocated.
inline constexpr std::int64_t kLargestFlcPicture = std::int64_t{1} << 26;
// The largest frame read from a file whose length is not known (a pipe): 256 MiB, four times
// what the largest picture's COPY chunk takes, so that no frame a writer makes comes near it. A
// frame that claims more is damaged before any of it is held; one of a regular file is bounded
// by the file's own length instead.
inline constexpr std::int64_t kLargestFlcFrame = std::int64_t{1} << 28;

// A failure and the words that say it: the player's message for the code, or where that alone
// would not tell what is wrong (which header field), a line of its own.
struct Fault {
    format::Code code = format::kNone;
    std::string message;  // empty where the code's own message says it
};

// What a FLC frame decodes onto: the picture and the colours as they are shown, 8 bits a component.
struct FlcScreen {
    std::span<std::uint8_t> pixels;  // width x height
    int width = 0;
    int height = 0;
    format::Colours colours = format::expand_colours(format::power_on_colours());
    bool colours_changed = true;  // set by a colour chunk, for the reader of the screen to clear
};

// Where frames 1 and 2 begin, as the header gives them or found where it leaves them at 0.
struct FlcLayout {
    std::int64_t first_frame = 0;
    std::int64_t second_frame = 0;  // 0 until known: where a header leaves it out, after frame 1
};

// Checks the header's fields and finds frame 1: a refusal names what is wrong.
Fault check_flc_header(const format::FileHeader& header, const Source& source, FlcLayout& layout);

// Reads the frame at the source's position (after any prefix chunks) and decodes it onto `screen`.
// An observer is told the walk as it goes.
Fault read_flc_frame(Source& source, FlcScreen& screen, WalkObserver* observer = nullptr);

// Tells `observer` of the prefix chunks that lie whole from `from` up to `to`, where a header's
// oframe1 leaves them out of the walk; reads their 6-byte headers and nothing else.
void tell_prefixes(const Source& source, std::int64_t from, std::int64_t to, WalkObserver& observer);

// Where the frame at `at` ends (after any prefix chunks before it), or -1 where no whole frame of
// the frame type is there. The reading position stays where it was.
std::int64_t flc_frame_end(const Source& source, std::int64_t at);

}  // namespace decoder
