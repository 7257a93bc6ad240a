// Input files: opened with a message that names them, and read up to a bound, so that a device
// or an endless pipe given as a frame cannot fill memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "tools/writer/fli_writer.h"

namespace frames {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// The file, opened for reading; throws InputError when it cannot be opened.
InputFile open_input(const std::string& path);

// At most `limit` bytes from where `file` stands. Throws InputError naming `name` when a read
// fails.
writer::Bytes read_at_most(std::FILE* file, const std::string& name, std::size_t limit);

}  // namespace frames
