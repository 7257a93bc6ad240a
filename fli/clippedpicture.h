// The 320 x 200 picture as the two run-length decoders write it: positions count from the
// picture's first byte, and whatever falls outside its 64000 bytes is dropped, so that no body
// reaches the memory around the picture. The picture is written as one span of host bytes: each
// run and each literal is one memset or memmove, or for the short ones of a delta one fill or
// move in place (fli/shortrun.h), cut to the picture, whatever the position.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fli/shortrun.h"
#include "pc/pctypes.h"

inline constexpr std::int32_t kPictureWidth = 320;
inline constexpr std::int32_t kPictureBytes = 64000;
inline constexpr std::int32_t kPictureLines = kPictureBytes / kPictureWidth;

class ClippedPicture {
public:
    explicit ClippedPicture(Far pixels) : at_(pixels) {}
    // A picture that had to be decoded in a copy goes back to PC memory when decoding is done.
    ~ClippedPicture()
    {
        if (!copy_.empty())
            far_write(at_, copy_);
    }
    ClippedPicture(const ClippedPicture&) = delete;
    ClippedPicture& operator=(const ClippedPicture&) = delete;

    // Positions are never negative; a decoder's position grows from a line start by at most
    // 255 packets of 255 + 128 pixels, so an int32 holds it for any body.
    void fill(std::int32_t at, std::int32_t count, std::uint8_t value)
    {
        std::int32_t n = fitting(at, count);
        if (n > 0)
            std::memset(pixels_.data() + at, value, static_cast<std::size_t>(n));
    }

    // The literal may lie in PC memory over the picture itself (a library caller can hand such a
    // body), so its bytes move as memmove moves them.
    void copy(std::int32_t at, std::span<const std::uint8_t> literal)
    {
        std::int32_t n = fitting(at, static_cast<std::int32_t>(literal.size()));
        if (n > 0)
            std::memmove(pixels_.data() + at, literal.data(), static_cast<std::size_t>(n));
    }

    // The same for the runs and literals of a delta, mostly a handful of pixels each, for which a
    // call costs more than the pixels: written in place. A whole picture's long runs are better
    // served by the calls above, which also keep its decoder's loop small.
    void fill_short(std::int32_t at, std::int32_t count, std::uint8_t value)
    {
        std::int32_t n = fitting(at, count);
        if (n > 0)
            shortrun::fill(pixels_.data() + at, static_cast<std::size_t>(n), value);
    }
    void copy_short(std::int32_t at, std::span<const std::uint8_t> literal)
    {
        std::int32_t n = fitting(at, static_cast<std::int32_t>(literal.size()));
        if (n > 0)
            shortrun::move(pixels_.data() + at, literal.data(), static_cast<std::size_t>(n));
    }

private:
    // How many of `count` bytes from `at` land in the picture. Until the first write the picture
    // has no room, so that the one test the fast path makes anyway also catches the first write.
    std::int32_t fitting(std::int32_t at, std::int32_t count)
    {
        std::int32_t n = std::min(count, room_ - at);
        if (n > 0 || room_ == kPictureBytes)
            return n;
        return first_write(at, count);
    }

    // The picture's host bytes are reached at the first write that lands in it, not before: only
    // a write marks video memory changed, so a body that draws nothing shows the monitor nothing
    // new. A picture whose offset wraps inside its segment, or whose address wraps at 1 MiB (only
    // a library caller or a fuzzer makes one), is decoded in a copy taken and put back with the
    // far pointer's offset-only advance, so each pixel lands exactly where the pointer names it.
    // Out of line, so that the packet loops that call it once stay small.
    [[gnu::noinline]] std::int32_t first_write(std::int32_t at, std::int32_t count)
    {
        if (count <= 0 || at >= kPictureBytes)
            return 0;
        pixels_ = far_write_run(at_, kPictureBytes);
        if (pixels_.empty()) {
            copy_.resize(kPictureBytes);
            far_read(at_, copy_);
            pixels_ = copy_;
        }
        room_ = kPictureBytes;
        return std::min(count, room_ - at);
    }

    Far at_;
    std::span<std::uint8_t> pixels_;
    std::int32_t room_ = 0;
    std::vector<std::uint8_t> copy_;
};
