// A bounded reader over a chunk body's bytes on the host, and the bytes it reads: the frame's
// bytes that remain from the body on, and no more. A read that would pass the end fails and takes
// nothing, so no body, however damaged, makes a decoder read beyond the frame's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/pctypes.h"

class BodyReader {
public:
    explicit BodyReader(std::span<const std::uint8_t> body)
        : next_(body.data()), end_(body.data() + body.size())
    {
    }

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

// The `avail` bytes of a body at `body`, as a decoder reads them: PC memory itself when they lie
// in one piece, which is how every frame buffer holds them. A body whose offset wraps inside its
// segment (only a library caller or a fuzzer makes one) is copied first, with the offset-only
// advance of the far pointer, so that it decodes exactly as if it were read through the pointer.
class HostBody {
public:
    HostBody(Far body, std::uint16_t avail) : bytes_(far_read_run(body, avail))
    {
        if (bytes_.size() != avail) {
            copy_.resize(avail);
            far_read(body, copy_);
            bytes_ = copy_;
        }
    }
    HostBody(const HostBody&) = delete;
    HostBody& operator=(const HostBody&) = delete;

    BodyReader reader() const { return BodyReader(bytes_); }

private:
    std::span<const std::uint8_t> bytes_;
    std::vector<std::uint8_t> copy_;
};
