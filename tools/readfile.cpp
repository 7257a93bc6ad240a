/*
 * Opens and reads binary input through C stdio, turning failures into InputError with errno's
 * reason.
 */
#include "readfile.h"

#include <cerrno>
#include <cstring>

#include "inputerror.h"

namespace fliwrite {

InputFile open_input(const std::string& path)
{
    InputFile file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw InputError(path, std::strerror(errno));
    return file;
}

fliwriter::Bytes read_at_most(std::FILE* file, const std::string& name, std::size_t limit)
{
    fliwriter::Bytes bytes(limit);
    std::size_t got = std::fread(bytes.data(), 1, limit, file);
    if (std::ferror(file))
        throw InputError(name, std::strerror(errno));
    // Fewer bytes than the limit means the file ended: 10 read under a limit of 64 leave 10.
    bytes.resize(got);
    return bytes;
}

}  // namespace fliwrite
