#include "host/otherkind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace host {

bool is_flc_file(const std::string& path)
{
    // O_NONBLOCK: a FIFO named again after the program has read it must not hold the end up.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    std::array<std::uint8_t, 6> head{};
    bool flc = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
               ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) && head[4] == 0x12 &&
               head[5] == 0xAF;
    ::close(fd);
    return flc;
}

}  // namespace host
