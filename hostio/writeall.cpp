/*
 * Writes a whole buffer by calling the system again until nothing is left, moving on by what each
 * call took. Both functions return the error as a value, 0 for success. The stream version also
 * deals with a full non-blocking descriptor: wait_for_room() polls in short steps, and the loop
 * then tries the write again.
 */
#include "hostio/writeall.h"

#include <cerrno>

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace hostio {

namespace {

// Waits for room on `fd`, up to `wait_millis` (kWaitForever: no bound), in steps short enough
// to see `stop` in time. Returns whether there is room.
bool wait_for_room(int fd, int wait_millis, const std::atomic<bool>* stop)
{
    for (;;) {
        // With `stop` and a wait of 50 ms the steps are 20, 20 and 10; without `stop` one poll
        // covers the whole wait.
        int step = wait_millis;
        if (stop != nullptr && (step == kWaitForever || step > kStopCheckMillis))
            step = kStopCheckMillis;
        pollfd ready{fd, POLLOUT, 0};
        int n = poll(&ready, 1, step);
        // An error or hang-up on the descriptor also counts as ready; the next write() then
        // reports it.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
        if (stop != nullptr && stop->load())
            return false;
        if (wait_millis != kWaitForever) {
            // A step cut short by a signal is charged in full, so signals cannot stretch a bounded
            // wait.
            wait_millis -= step;
            if (wait_millis <= 0)
                return false;
        }
    }
}

}  // namespace

int write_all(int fd, const char* data, std::size_t size, int wait_millis, const std::atomic<bool>* stop)
{
    while (size > 0) {
        if (stop != nullptr && stop->load())
            return ECANCELED;
        ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (wait_for_room(fd, wait_millis, stop))
                continue;
            if (stop != nullptr && stop->load())
                return ECANCELED;
            // poll() may have changed errno, so the refusal that began the wait is put back for
            // the return below.
            errno = EAGAIN;
        }
        return n < 0 ? errno : EIO;
    }
    return 0;
}

int write_all_at(int fd, const std::uint8_t* data, std::size_t size, std::uintmax_t offset)
{
    while (size > 0) {
        ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            offset += static_cast<std::uintmax_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? errno : EIO;
    }
    return 0;
}

}  // namespace hostio
