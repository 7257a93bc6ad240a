// The picture through the kitty graphics protocol: 320 x 200 pixels of 24-bit RGB (or a
// picture's own size), sent whole
// with every frame under one image id and one placement id, so that each frame replaces the
// last one in place and the terminal keeps only one picture. The terminal scales it to the box
// of cells it is given. Where the terminal takes compressed data, the RGB is deflated first
// (o=z): a frame then costs tens of times fewer bytes, which is what a remote terminal needs.
//
//   ESC _ G a=T,f=24[,o=z],s=320,v=200,i=ID,p=1,c=COLUMNS,r=ROWS,C=1,q=2,m=1 ; BASE64 ESC \  (ST)
//   ESC _ G m=1 ; BASE64 ESC \     ... and the last chunk with m=0
//
//   a=T  transmit and show       C=1  leave the cursor where it is
//   q=2  no answers at all, so nothing ever comes back on the terminal's input
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/pictureshape.h"
#include "display/terminal/pictureencoder.h"

namespace display {

class KittyEncoder final : public PictureEncoder {
public:
    // For pictures of `size` (the PC's screen unless given).
    KittyEncoder(std::uint32_t image_id, int columns, int rows, bool deflate, Size size = {kPictureWidth, kPictureHeight});
    void encode(const Snapshot& snapshot, std::string& out) override;
    void encode(const Picture& picture, std::string& out) override;

private:
    // The picture's colour indices, in rows, and its colours as 0xRRGGBB.
    struct Pixels {
        const std::uint8_t* indices;
        std::size_t count;
        const std::array<std::uint32_t, 256>& colours;
    };

    void encode_pixels(const Pixels& pixels, std::string& out);
    void encode_plain(const Pixels& pixels, std::string& out) const;
    bool encode_deflated(const Pixels& pixels, std::string& out);
    void begin_chunk(std::size_t start, bool last, bool deflated, std::string& out) const;

    std::string keys_;  // the image's keys after its format
    bool deflate_;
    std::vector<unsigned char> rgb_;
    std::vector<unsigned char> packed_;
};

}  // namespace display
