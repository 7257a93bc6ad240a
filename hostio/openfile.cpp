/*
 * Checks the file's type first, so that only a name whose opening might wait takes the
 * non-blocking route.
 */
#include "hostio/openfile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace hostio {

int open_without_waiting(const char* name, int flags)
{
    flags |= O_CLOEXEC | O_NOCTTY;
    struct stat info {};
    bool opens_at_once = stat(name, &info) == 0 && (S_ISREG(info.st_mode) || S_ISCHR(info.st_mode));
    if (opens_at_once)
        return open(name, flags);
    // Opening a FIFO for writing alone when nobody reads it fails here with ENXIO instead of
    // waiting.
    int fd = open(name, flags | O_NONBLOCK);
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace hostio
