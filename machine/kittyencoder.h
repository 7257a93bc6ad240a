// The picture through the kitty graphics protocol: 320 x 200 pixels of 24-bit RGB, sent whole
// with every frame under one image id and one placement id, so that each frame replaces the
// last one in place and the terminal keeps only one picture. The terminal scales it to the box
// of cells it is given.
//
//   ESC _ G a=T,f=24,s=320,v=200,i=ID,p=1,c=COLUMNS,r=ROWS,C=1,q=2,m=1 ; BASE64 ESC \  (ST)
//   ESC _ G m=1 ; BASE64 ESC \     ... and the last chunk with m=0
//
//   a=T  transmit and show       C=1  leave the cursor where it is
//   q=2  no answers at all, so nothing ever comes back on the terminal's input
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pictureencoder.h"

namespace machine {

class KittyEncoder final : public PictureEncoder {
public:
    KittyEncoder(std::uint32_t image_id, int columns, int rows);
    void encode(const Snapshot& snapshot, std::string& out) override;

private:
    std::string first_keys_;
};

}  // namespace machine
