// Whole input files, read into memory at once: frames and palettes are small.
#pragma once

#include <string>

#include "fli_writer.h"

namespace fliwrite {

// The file's bytes; throws InputError when it cannot be read.
fliwriter::Bytes read_file(const std::string& path);

}  // namespace fliwrite
