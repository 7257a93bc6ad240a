// The LZW code stream of a GIF image, made faster than giflib's hashing encoder does it and
// smaller where some pixels may be left transparent: such a pixel takes whichever of its own
// index and the transparent one continues the string being matched, and a string that starts
// on one takes whichever of the two the pixels after it follow for longer.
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
    // open-addressed hash of twice as many places as codes, small enough to stay in the
    // nearest cache (a table of 256 children per code was tried: twice as slow on frames of
    // noise, which miss the cache at every pixel). A place holds the string (20 bits) above its
    // code (12 bits); 0 is an empty place, since no string's code is 0. The places taken since
    // the table was last cleared are listed, so that clearing touches only them.
    static constexpr std::uint32_t kPlaces = 2 * kCodes;
    int child(int code, std::uint8_t index) const;
    void add_child(int code, std::uint8_t index, int child);
    void clear_table();
    std::vector<std::uint32_t> places_;
    std::vector<std::uint32_t> given_;
    // The strings of the transparent index alone, one, two, three times...: `run_` holds their
    // codes, `place_in_run_` a code's length in it (0 for any other string), so that a run of
    // free pixels is matched in one step rather than one lookup a pixel.
    void start_runs(int transparent);
    std::vector<std::uint16_t> run_;
    std::vector<std::uint16_t> place_in_run_;
};

}  // namespace fliexport
