// The one clock that drives the timer, the tick count and the retrace: nanoseconds since the
// local midnight of the day the machine was booted (it runs on past the day's end).
#pragma once

#include <cstdint>

namespace machine {

// Nanoseconds since the last local midnight, from the host's wall clock: where a time base that
// runs on its own starts.
std::int64_t local_time_of_day();

class TimeBase {
public:
    virtual ~TimeBase() = default;
    virtual std::int64_t now() = 0;
    // Returns at `deadline` or soon after; a deadline in the past returns at once.
    virtual void sleep_until(std::int64_t deadline) = 0;
    // Whether the time passes by itself, as the host's does, so that a sleep costs a wake-up
    // and may end late. A time that moves only when told (a simulation) is slept freely and
    // exactly, and the machine keeps no time of its own ahead of it (machinetime.h).
    virtual bool runs_on_its_own() const { return false; }
};

// The host's monotonic clock, offset at construction to the local time of day.
class HostTimeBase final : public TimeBase {
public:
    HostTimeBase();
    std::int64_t now() override;
    void sleep_until(std::int64_t deadline) override;
    bool runs_on_its_own() const override { return true; }

private:
    std::int64_t offset_;  // local time of day minus the monotonic clock, at boot
};

// Time that moves only when told to: every wait ends, and every schedule is exact.
class SimulatedTimeBase final : public TimeBase {
public:
    explicit SimulatedTimeBase(std::int64_t start = 0) : now_(start) {}
    std::int64_t now() override { return now_; }
    void sleep_until(std::int64_t deadline) override
    {
        if (deadline > now_)
            now_ = deadline;
    }
    void advance(std::int64_t by) { now_ += by; }
    void set(std::int64_t to) { now_ = to; }

private:
    std::int64_t now_;
};

}  // namespace machine
