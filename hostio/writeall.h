// Writing a whole run of bytes to a descriptor: the terminal's output and the tools' files.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hostio {

inline constexpr int kWaitForever = -1;
inline constexpr int kStopCheckMillis = 20;

// Writes all `size` bytes at `data` to `fd`. A write cut short by a signal (EINTR) is tried
// again; one refused because a non-blocking descriptor is full (EAGAIN) waits with poll() for
// room, at most `wait_millis` each time (kWaitForever: as long as it takes). Returns 0, or the
// error that stopped it (EIO where the descriptor took nothing without saying why).
//
// Only write() and poll() are called and nothing is allocated, so a signal handler may call
// this; it should pass a bounded wait, so that a terminal that never reads cannot keep the
// process from ending, and save errno around the call, since a failure sets it.
//
// With `stop`, the write gives up (ECANCELED) as soon as *stop is true: it is looked at before
// every write() and at least every kStopCheckMillis while waiting for room.
int write_all(int fd, const char* data, std::size_t size, int wait_millis = kWaitForever,
              const std::atomic<bool>* stop = nullptr);

inline int write_all(int fd, std::string_view bytes, int wait_millis = kWaitForever,
                     const std::atomic<bool>* stop = nullptr)
{
    return write_all(fd, bytes.data(), bytes.size(), wait_millis, stop);
}

// Writes all `size` bytes at `data` to the file `fd` from `offset` on, leaving the file's own
// position as it was (pwrite()). A write cut short by a signal is tried again. Returns 0, or the
// error that stopped it (EIO where the file took nothing without saying why).
int write_all_at(int fd, const std::uint8_t* data, std::size_t size, std::uintmax_t offset);

}  // namespace hostio
