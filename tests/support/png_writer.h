// Writes small PNG files for tests of what reads them: indexed pictures at any bit depth,
// interlaced or not, and the kinds of PNG that a frame must not be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct Rgb8 {
    std::uint8_t r, g, b;
};

enum class PngKind { kIndexed, kGrey, kGreyAlpha, kRgb, kRgba };

struct PngPicture {
    int width = 320;
    int height = 200;
    PngKind kind = PngKind::kIndexed;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<Rgb8> palette;          // indexed pictures only
    std::vector<std::uint8_t> alphas;   // indexed pictures only: a tRNS chunk of these, if any
    std::vector<std::uint8_t> samples;  // rows from the top, one byte a sample, unpacked (two,
                                        // most significant first, at a depth of 16)
};

// False when libpng refused the picture.
bool write_png(const std::string& path, const PngPicture& picture);

}  // namespace testing_support
