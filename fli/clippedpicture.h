// The 320 x 200 picture as the two run-length decoders write it: positions count from the
// picture's first byte, and whatever falls outside its 64000 bytes is dropped, so that no body
// reaches the memory around the picture. Each run is one block fill and each literal one block
// copy, cut to the picture, whatever the position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/pctypes.h"

inline constexpr std::int32_t kPictureWidth = 320;
inline constexpr std::int32_t kPictureBytes = 64000;

class ClippedPicture {
public:
    explicit ClippedPicture(Far pixels) : pixels_(pixels) {}

    // Positions are never negative; a decoder's position grows from a line start by at most
    // 255 packets of 255 + 128 pixels, so an int32 holds it for any body.
    void fill(std::int32_t at, std::int32_t count, std::uint8_t value) const
    {
        std::int32_t n = fitting(at, count);
        if (n > 0)
            far_fill(pixels_ + static_cast<unsigned>(at), static_cast<std::size_t>(n), value);
    }

    void copy(std::int32_t at, Far from, std::int32_t count) const
    {
        std::int32_t n = fitting(at, count);
        if (n > 0)
            far_copy(pixels_ + static_cast<unsigned>(at), from, static_cast<std::size_t>(n));
    }

private:
    static std::int32_t fitting(std::int32_t at, std::int32_t count)
    {
        std::int32_t room = kPictureBytes - at;
        return count < room ? count : room;
    }

    Far pixels_;
};
