// An animation made one picture at a time, so that a writer holds only the pictures it needs
// (the first, for the ring frame, and the one before the next) whatever the frame count.
//
// A file is the header, the lead, the frames in the order added and the ring frame; the header
// comes last from the encoder, since it holds the file's size, and goes first into the file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writer/pixel_bodies.h"

namespace writer {

using Picture = std::vector<std::uint8_t>;  // colour indices, rows from the top
using Palette = std::vector<std::uint8_t>;  // 768 bytes, r, g, b a colour

class AnimationEncoder {
public:
    virtual ~AnimationEncoder() = default;
    // The length of the file header.
    virtual int header_size() const = 0;
    // What lies between the file header and frame 1; nothing unless the kind has it.
    virtual Bytes lead() { return {}; }
    // Frame 1 for the first picture, then each next frame from the picture before it.
    virtual Bytes add(Picture picture, Palette palette) = 0;
    // The ring frame, from the last picture back to the first; once, after the last add().
    virtual Bytes ring() = 0;
    // The file header, for the frames added, in a file of `file_size` bytes.
    virtual Bytes file_header(std::uint64_t file_size) const = 0;
};

// A whole file in memory, for fixtures: one palette per picture, at least one picture.
Bytes whole_file(AnimationEncoder& encoder, const std::vector<Picture>& pictures, const std::vector<Palette>& palettes);

}  // namespace writer
