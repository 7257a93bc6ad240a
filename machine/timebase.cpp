#include "machine/timebase.h"

#include <cerrno>

#include <sys/prctl.h>
#include <time.h>

namespace machine {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

std::int64_t read_clock(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return std::int64_t{ts.tv_sec} * kNanosPerSecond + ts.tv_nsec;
}

// The default slack of 50 us would make every wake-up late by that much. A late wake-up no
// longer enters the machine's time, but it is when the world sees the frame, so the time base
// asks the kernel for 1 us.
void tighten_timer_slack()
{
    thread_local bool done = false;
    if (!done) {
        prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);  // in nanoseconds
        done = true;
    }
}

}  // namespace

std::int64_t local_time_of_day()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    std::int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return seconds * kNanosPerSecond + ts.tv_nsec;
}

HostTimeBase::HostTimeBase() : offset_(local_time_of_day() - read_clock(CLOCK_MONOTONIC)) {}

std::int64_t HostTimeBase::now() { return read_clock(CLOCK_MONOTONIC) + offset_; }

void HostTimeBase::sleep_until(std::int64_t deadline)
{
    tighten_timer_slack();
    std::int64_t monotonic = deadline - offset_;
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(monotonic / kNanosPerSecond);
    ts.tv_nsec = static_cast<long>(monotonic % kNanosPerSecond);
    if (monotonic <= 0)
        return;
    // A signal that interrupts the sleep does not shorten it: sleep on to the same deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace machine
