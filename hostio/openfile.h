// Opening a file by name without waiting on whatever else the name may stand for.
#pragma once

namespace hostio {

// Opens `name` with `flags`, close-on-exec and never as the controlling terminal. Opening a FIFO
// waits for the other end, for ever if nobody comes, and so may opening a socket or whatever else
// a name can stand for; a regular file or a device opens at once. The others are opened without
// waiting and then used as usual, blocking: a FIFO without a writer then reads as empty. Returns
// the descriptor, or -1 with errno set.
int open_without_waiting(const char* name, int flags);

}  // namespace hostio
