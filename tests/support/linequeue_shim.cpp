// Loaded into vumo by the terminal test (LD_PRELOAD) to make its pseudo-terminal a line that
// tells how much it holds, as a serial line's driver does: TIOCOUTQ on a terminal answers with
// the number that the test keeps, as 4 bytes in native order, in the file that
// VUMO_TEST_LINE_QUEUE names (the bytes the test has read from the terminal and not yet shown).
// Every other request goes to the system's ioctl.
#include <cstdarg>
#include <cstdlib>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Ioctl = int (*)(int, unsigned long, ...);

int queue_file()
{
    static int fd = [] {
        const char* path = std::getenv("VUMO_TEST_LINE_QUEUE");
        return path != nullptr ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    }();
    return fd;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (request == TIOCOUTQ && queue_file() >= 0 && isatty(fd) == 1) {
        int queued = 0;
        if (pread(queue_file(), &queued, sizeof queued, 0) != static_cast<ssize_t>(sizeof queued))
            queued = 0;
        *static_cast<int*>(argument) = queued;
        return 0;
    }
    static auto system_ioctl = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    return system_ioctl(fd, request, argument);
}
