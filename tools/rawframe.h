// Raw frames: a picture of 64000 colour indices, rows of 320 from the top, and a palette file
// of 256 colours, 768 bytes of red, green and blue, each 0 to 63 as the VGA's colour registers
// take them.
#pragma once

#include <string>

#include "fli_writer.h"

namespace fliwrite {

// Both throw InputError naming what is wrong with the file.
fliwriter::Picture read_raw_picture(const std::string& path);
fliwriter::Palette read_raw_palette(const std::string& path);

}  // namespace fliwrite
