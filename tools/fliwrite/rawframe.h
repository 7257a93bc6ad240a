// Raw frames: a picture of 64000 colour indices, rows of 320 from the top, and a palette file
// of 256 colours, 768 bytes of red, green and blue, each 0 to 63 as the VGA's colour registers
// take them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/writer/fli_writer.h"

namespace fliwrite {

// All throw InputError naming what is wrong with the file. Each reads at most one byte more
// than its file should hold, so a file of any size, or a device that never ends, is refused
// after that byte.
writer::Picture read_raw_picture(const std::string& path);
writer::Palette read_raw_palette(const std::string& path);

// The same from a file already open, named `name` in the messages.
writer::Picture read_raw_picture(std::FILE* file, const std::string& name);
writer::Palette read_raw_palette(std::FILE* file, const std::string& name);

}  // namespace fliwrite
