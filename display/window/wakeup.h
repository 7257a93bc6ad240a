// A wake-up for the main thread's wait on the display: any thread may ring it, without a lock
// and without ever waiting, and the main thread waits for it beside the display's own events.
#pragma once

namespace display {

class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // False when the host had no pipe to give.
    bool usable() const { return read_end_ >= 0; }
    // Any thread.
    void ring();
    // The waiting thread: readable while a ring is unanswered; answer() takes the rings away.
    int fd() const { return read_end_; }
    void answer();

private:
    int read_end_ = -1;
    int write_end_ = -1;
};

}  // namespace display
