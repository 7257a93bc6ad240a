/*
 * Pushes a whole buffer through a descriptor that may take only part of it at a time.
 */
#include "display/terminal/writeall.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace display {

int write_all(int fd, const char* data, std::size_t size, int wait_millis)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd ready{fd, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && poll(&ready, 1, wait_millis) > 0)
            continue;
        // A write that returns 0 sets no errno, so EIO is reported in its place.
        return n < 0 ? errno : EIO;
    }
    return 0;
}

}  // namespace display
