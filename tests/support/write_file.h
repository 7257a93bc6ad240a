// Writes what a fixture or benchmark maker made to the file it was told, and says why where it
// cannot (a close that fails counts: the bytes may not all be there).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace testing_support {

inline bool write_file(const char* name, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* out = std::fopen(name, "wb");
    bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr && std::fclose(out) != 0)
        written = false;
    if (!written)
        std::perror(name);
    return written;
}

}  // namespace testing_support
