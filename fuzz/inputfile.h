// The fuzz input as a file, for the targets that read it the way the player does, by name: one
// file a process, written over for every input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

inline std::string write_input(const char* target, const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/vumo-" + std::string(target) + "-" + std::to_string(getpid()) + ".fli";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}
