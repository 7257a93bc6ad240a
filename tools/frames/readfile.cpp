#include "tools/frames/readfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/frames/inputerror.h"

namespace frames {

namespace {

// Opening a FIFO waits for a writer, for ever if none comes, and so may opening a socket or
// whatever else a name can stand for; a regular file or a device opens at once. The others are
// opened without waiting and then read as usual, as the player opens its file: a FIFO without a
// writer then reads as empty, and the frame is refused as any empty file is.
int open_without_waiting(const std::string& path)
{
    struct stat info {};
    bool opens_at_once = stat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISCHR(info.st_mode));
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    if (opens_at_once)
        return ::open(path.c_str(), flags);
    int fd = ::open(path.c_str(), flags | O_NONBLOCK);
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

InputFile open_input(const std::string& path)
{
    int fd = open_without_waiting(path);
    if (fd < 0)
        throw InputError(path, std::strerror(errno));
    InputFile file(fdopen(fd, "rb"));
    if (!file) {
        int error = errno;
        ::close(fd);
        throw InputError(path, std::strerror(error));
    }
    return file;
}

writer::Bytes read_at_most(std::FILE* file, const std::string& name, std::size_t limit)
{
    writer::Bytes bytes(limit);
    std::size_t got = std::fread(bytes.data(), 1, limit, file);
    if (std::ferror(file))
        throw InputError(name, std::strerror(errno));
    bytes.resize(got);
    return bytes;
}

}  // namespace frames
