#include "display/window/wakeup.h"

#include <fcntl.h>
#include <unistd.h>

namespace display {

namespace {

void set_flags(int fd)
{
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// Both ends never block: a ring into a full pipe is lost, but then enough rings are waiting
// to be answered already.
Wakeup::Wakeup()
{
    int ends[2];
    if (pipe(ends) != 0)
        return;
    read_end_ = ends[0];
    write_end_ = ends[1];
    set_flags(read_end_);
    set_flags(write_end_);
}

Wakeup::~Wakeup()
{
    if (!usable())
        return;
    close(read_end_);
    close(write_end_);
}

void Wakeup::ring()
{
    if (!usable())
        return;
    char ring = 1;
    [[maybe_unused]] ssize_t written = write(write_end_, &ring, 1);
}

void Wakeup::answer()
{
    char rings[64];
    while (read(read_end_, rings, sizeof rings) > 0) {
    }
}

}  // namespace display
