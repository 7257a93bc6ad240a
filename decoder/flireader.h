// A FLI file's header and frames read and decoded as the player reads them: the same checks in the
// same order, so that every file, damaged ones included, gives the player's codes at the player's
// frame.
#pragma once

#include <cstdint>
#include <span>

#include "decoder/source.h"
#include "decoder/walk.h"
#include "format/colour.h"
#include "format/records.h"
#include "format/status.h"

namespace decoder {

inline constexpr int kFliWidth = 320;
inline constexpr int kFliHeight = 200;

// What a FLI frame decodes onto: the picture, the colour registers (6 bits a component) and the
// colour map (the bytes as the file gave them).
struct FliScreen {
    std::span<std::uint8_t> pixels;  // kFliWidth x kFliHeight
    format::Colours dac = format::power_on_colours();
    format::Colours map = format::starting_colour_map();
    bool colours_changed = true;  // set by a colour chunk, for the reader of the screen to clear
};

// Reads the 128-byte file header: kWrongType for a file shorter than it or of another type.
format::Code read_fli_header(Source& source, format::FileHeader& header);

// Reads the frame at the source's position and decodes it onto `screen`. A frame that fails
// leaves the screen as it was. An observer is told the walk as it goes.
format::Code read_fli_frame(Source& source, FliScreen& screen, WalkObserver* observer = nullptr);

// Where the whole frame at `at` ends, or -1 where no frame header of the frame type is there or its
// frame would reach past the file's end. The reading position stays where it was.
std::int64_t fli_frame_end(const Source& source, std::int64_t at);

}  // namespace decoder
