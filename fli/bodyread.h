// A chunk body in PC memory as the format's bounded reader reads it: the frame's bytes that remain
// from the body on, and no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/reader.h"
#include "pc/pctypes.h"

using BodyReader = format::Reader;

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
