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
    // The table of strings as a tree: the code of a string followed by one index more is
    // children_[string * stride_ + index], 0 where there is none yet (no string's code is 0).
    // A row is as wide as the image's alphabet, so a lookup is one load; the places set since
    // the table was last cleared are listed, so that clearing touches only them.
    int child(int code, std::uint8_t index) const
    {
        return children_[static_cast<std::size_t>(code) * stride_ + index];
    }
    void set_child(int code, std::uint8_t index, int child)
    {
        children_[static_cast<std::size_t>(code) * stride_ + index] = static_cast<std::uint16_t>(child);
    }
    void add_child(int code, std::uint8_t index, int child);
    void clear_table();
    // Grown to the widest alphabet met so far, 2 MB for 256 indices, and written as it grows:
    // pages first read as zero and written later would each cost every core a TLB flush.
    std::vector<std::uint16_t> children_;
    std::size_t stride_ = 0;
    std::vector<std::uint32_t> given_;
    // The strings of the transparent index alone, one, two, three times...: `run_` holds their
    // codes, `place_in_run_` a code's length in it (0 for any other string), so that a run of
    // free pixels is matched in one step rather than one lookup a pixel.
    void start_runs(int transparent);
    std::vector<std::uint16_t> run_;
    std::vector<std::uint16_t> place_in_run_;
};

}  // namespace fliexport
