// The 320 x 200 picture in PC memory as the format's packet decoders write it (format/picture.h):
// whatever falls outside its 64000 bytes is dropped, so that no body reaches the memory around the
// picture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "format/picture.h"
#include "pc/pctypes.h"

inline constexpr std::int32_t kPictureWidth = 320;
inline constexpr std::int32_t kPictureBytes = 64000;
inline constexpr std::int32_t kPictureLines = kPictureBytes / kPictureWidth;

class FarPicture {
public:
    explicit FarPicture(Far pixels) : at_(pixels), picture_(&FarPicture::reach, this, kPictureWidth, kPictureLines) {}
    // A picture that had to be decoded in a copy goes back to PC memory when decoding is done.
    ~FarPicture()
    {
        if (!copy_.empty())
            far_write(at_, copy_);
    }
    FarPicture(const FarPicture&) = delete;
    FarPicture& operator=(const FarPicture&) = delete;

    format::ClippedPicture& picture() { return picture_; }

private:
    // The picture's host bytes are reached at the first write that lands in it, not before: only
    // a write marks video memory changed, so a body that draws nothing shows the monitor nothing
    // new. A picture whose offset wraps inside its segment, or whose address wraps at 1 MiB (only
    // a library caller or a fuzzer makes one), is decoded in a copy taken and put back with the
    // far pointer's offset-only advance, so each pixel lands exactly where the pointer names it.
    static std::span<std::uint8_t> reach(void* context)
    {
        auto& self = *static_cast<FarPicture*>(context);
        std::span<std::uint8_t> pixels = far_write_run(self.at_, kPictureBytes);
        if (!pixels.empty())
            return pixels;
        self.copy_.resize(kPictureBytes);
        far_read(self.at_, self.copy_);
        return self.copy_;
    }

    Far at_;
    std::vector<std::uint8_t> copy_;
    format::ClippedPicture picture_;
};
