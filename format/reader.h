// A bounded reader over a chunk body's bytes: the frame's bytes that remain from the body on, and
// no more. A read that would pass the end fails and takes nothing, so no body, however damaged,
// makes a decoder read beyond the frame's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace format {

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> body) : next_(body.data()), end_(body.data() + body.size()) {}

    bool byte(std::uint8_t& out)
    {
        if (next_ == end_)
            return false;
        out = *next_++;
        return true;
    }

    // A little-endian word; when only one byte remains, that byte is left unread.
    bool word(std::uint16_t& out)
    {
        if (left() < 2)
            return false;
        out = static_cast<std::uint16_t>(next_[0] | (next_[1] << 8));
        next_ += 2;
        return true;
    }

    // Takes `count` bytes as one block; when fewer remain, fails and takes nothing.
    bool block(std::size_t count, std::span<const std::uint8_t>& out)
    {
        if (count > left())
            return false;
        out = std::span<const std::uint8_t>(next_, count);
        next_ += count;
        return true;
    }

    // Takes whatever remains, for a block that the body's end cuts short.
    std::span<const std::uint8_t> rest()
    {
        std::span<const std::uint8_t> all(next_, left());
        next_ = end_;
        return all;
    }

    std::size_t left() const { return static_cast<std::size_t>(end_ - next_); }

private:
    const std::uint8_t* next_;
    const std::uint8_t* end_;
};

}  // namespace format
