// A picture of any width and height as the packet decoders write it: one run of width x height
// colour indices, row after row from the top. Positions count from the picture's first byte, so a
// packet that runs past a line's last pixel goes on into the next line, and whatever falls outside
// the picture is dropped: no body reaches the memory around it. Each run and each literal is one
// memset or memmove, or for the short ones of a delta one fill or move in place
// (format/shortrun.h), cut to the picture, whatever the position.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "format/shortrun.h"

namespace format {

// Positions and counts. A decoder's position grows from a line start by at most 255 packets of
// 255 + 128 pixels, so 32 bits hold it for any body on a picture of up to kLargestPicture bytes;
// 32 bits keep the packet loops as fast as they were for the 64000-byte picture.
using Position = std::int32_t;
inline constexpr Position kLargestPicture = Position{1} << 30;

class ClippedPicture {
public:
    // Hands over the picture's bytes at the first write that lands in it (see first_write).
    using Reach = std::span<std::uint8_t> (*)(void* context);

    // A picture whose bytes are at hand.
    ClippedPicture(std::span<std::uint8_t> pixels, int width, int height)
        : pixels_(pixels), room_(size_of(width, height)), size_(room_), width_(width), height_(height)
    {
    }
    // A picture whose bytes are reached only when something is written: `reach(context)` gives
    // them, width x height bytes.
    ClippedPicture(Reach reach, void* context, int width, int height)
        : reach_(reach), context_(context), size_(size_of(width, height)), width_(width), height_(height)
    {
    }
    ClippedPicture(const ClippedPicture&) = delete;
    ClippedPicture& operator=(const ClippedPicture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Position size() const { return size_; }

    void fill(Position at, Position count, std::uint8_t value)
    {
        Position n = fitting(at, count);
        if (n > 0)
            std::memset(pixels_.data() + at, value, static_cast<std::size_t>(n));
    }

    // The literal may lie over the picture itself (a caller of the PC program's routines can hand
    // such a body), so its bytes move as memmove moves them.
    void copy(Position at, std::span<const std::uint8_t> literal)
    {
        Position n = fitting(at, static_cast<Position>(literal.size()));
        if (n > 0)
            std::memmove(pixels_.data() + at, literal.data(), static_cast<std::size_t>(n));
    }

    // The same for the runs and literals of a delta, mostly a handful of pixels each, for which a
    // call costs more than the pixels: written in place. A whole picture's long runs are better
    // served by the calls above, which also keep its decoder's loop small.
    void fill_short(Position at, Position count, std::uint8_t value)
    {
        Position n = fitting(at, count);
        if (n > 0)
            shortrun::fill(pixels_.data() + at, static_cast<std::size_t>(n), value);
    }
    void copy_short(Position at, std::span<const std::uint8_t> literal)
    {
        Position n = fitting(at, static_cast<Position>(literal.size()));
        if (n > 0)
            shortrun::move(pixels_.data() + at, literal.data(), static_cast<std::size_t>(n));
    }

private:
    // A larger picture than the positions can hold is cut to its first kLargestPicture bytes;
    // a reader refuses such pictures before it decodes one.
    static Position size_of(int width, int height)
    {
        std::int64_t size = std::int64_t{std::max(width, 0)} * std::max(height, 0);
        return static_cast<Position>(std::min<std::int64_t>(size, kLargestPicture));
    }

    // How many of `count` bytes from `at` land in the picture. Until the first write a picture
    // reached late has no room, so that the one test the fast path makes anyway also catches the
    // first write.
    Position fitting(Position at, Position count)
    {
        Position n = std::min(count, room_ - at);
        if (n > 0 || room_ == size_)
            return n;
        return first_write(at, count);
    }

    // The picture's bytes are reached at the first write that lands in it, not before: where a
    // write is what marks the picture changed, a body that draws nothing changes nothing. Out of
    // line, so that the packet loops that call it once stay small.
    [[gnu::noinline]] Position first_write(Position at, Position count)
    {
        if (count <= 0 || at >= size_)
            return 0;
        pixels_ = reach_(context_);
        room_ = size_;
        return std::min(count, room_ - at);
    }

    std::span<std::uint8_t> pixels_;
    Reach reach_ = nullptr;
    void* context_ = nullptr;
    Position room_ = 0;
    Position size_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace format
