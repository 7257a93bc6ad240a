// A bounded reader over a chunk body in PC memory: a far pointer and the count of the frame's
// bytes that remain from it. A read that would pass the end fails and takes nothing, so no body,
// however damaged, makes a decoder read beyond the frame's data.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pc/pctypes.h"

class BodyReader {
public:
    BodyReader(Far at, std::uint16_t avail) : at_(at), left_(avail) {}

    bool byte(std::uint8_t& out)
    {
        if (left_ == 0)
            return false;
        out = far_read8(at_);
        at_ = at_ + 1;
        --left_;
        return true;
    }

    // A little-endian word; when only one byte remains, that byte is left unread.
    bool word(std::uint16_t& out)
    {
        if (left_ < 2)
            return false;
        out = static_cast<std::uint16_t>(far_read8(at_) | (far_read8(at_ + 1) << 8));
        at_ = at_ + 2;
        left_ = static_cast<std::uint16_t>(left_ - 2);
        return true;
    }

    // Takes up to `wanted` bytes as one block without reading them: `start` is where they begin,
    // and the result is how many the body still held (fewer than wanted only at its end).
    unsigned take(unsigned wanted, Far& start)
    {
        unsigned taken = std::min<unsigned>(wanted, left_);
        start = at_;
        at_ = at_ + taken;
        left_ = static_cast<std::uint16_t>(left_ - taken);
        return taken;
    }

    unsigned left() const { return left_; }
    bool exhausted() const { return left_ == 0; }

private:
    Far at_;
    std::uint16_t left_;
};
