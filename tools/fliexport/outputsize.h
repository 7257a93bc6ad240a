// The size of the pictures an output will hold, known from the file's header before a frame is
// decoded, and the largest that each format can hold: a size that a format cannot say, or a
// picture larger than the converter will hold, is refused before anything is decoded or
// written, rather than written wrong or allowed to take the machine's memory. docs/limits.md
// keeps the table of these limits.
#pragma once

#include <cstdint>
#include <string>

#include "tools/fliexport/fliexport_options.h"
#include "tools/fliexport/scaling.h"

namespace fliexport {

// A GIF's screen and a WebP's canvas store their sides in 16 and 14 bits; libpng refuses a side
// beyond its default user limit.
inline constexpr std::int64_t kLargestGifSide = 65535;
inline constexpr std::int64_t kLargestWebpSide = 16383;
inline constexpr std::int64_t kLargestPngSide = 1000000;
// The most pixels an output picture may have: 2^28, 256 MiB of colour indices, as large as a
// sheet can be (16,384 a side).
inline constexpr std::int64_t kLargestOutputPicture = std::int64_t{1} << 28;

struct OutputSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t pixels() const { return width * height; }
};

// The size of the pictures of a `width` x `height` animation at `scaling`.
OutputSize output_size(int width, int height, const Scaling& scaling);

// Empty when pictures of `size` can be written as `format`; otherwise why not, naming the size
// and the limit.
std::string size_refusal(Format format, OutputSize size);

// `n` with its thousands set apart by commas: 65,535.
std::string with_thousands(std::int64_t n);

}  // namespace fliexport
