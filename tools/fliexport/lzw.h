// The LZW code stream of a GIF image, made faster than giflib's hashing encoder does it and
// smaller where some pixels may be left transparent: such a pixel takes whichever of its own
// index and the transparent one continues the string being matched.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fliexport {

class LzwEncoder {
public:
    LzwEncoder();

    // The image's code stream in GIF sub-blocks (a length byte, then up to 255 bytes), without
    // the minimum code size before it and the empty block after it. `pixels` are indices below
    // 1 << `code_size` (2 to 8); where `free` is set (non-zero), the pixel may be written as
    // `transparent` instead. `free` is empty, or as long as `pixels`; `transparent` is -1 when
    // no pixel may be.
    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> free,
                                     int code_size, int transparent);

private:
    static constexpr int kCodes = 4096;
    static constexpr int kLastCode = kCodes - 1;  // never given: giflib's table stops short of it too
    // The table of strings: a string is the code of its prefix and one index more, kept in an
    // open-addressed hash of twice as many places as codes, small enough to stay in the cache.
    // A place holds the string (20 bits) above its code (12 bits); 0 is an empty place, since
    // no string's code is 0.
    static constexpr std::uint32_t kPlaces = 2 * kCodes;
    int find(std::uint32_t string) const;
    void insert(std::uint32_t string, int code);
    std::vector<std::uint32_t> places_;
};

}  // namespace fliexport
