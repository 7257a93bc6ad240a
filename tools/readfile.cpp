#include "readfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "inputerror.h"

namespace fliwrite {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string system_reason() { return std::strerror(errno); }

}  // namespace

fliwriter::Bytes read_file(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw InputError(path, system_reason());
    fliwriter::Bytes bytes;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    if (std::ferror(file.get()))
        throw InputError(path, system_reason());
    return bytes;
}

}  // namespace fliwrite
