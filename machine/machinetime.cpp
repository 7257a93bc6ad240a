#include "machine/machinetime.h"

#include <atomic>

namespace machine {

namespace {

// How many stops have been noted in this process; a handler of SIGTSTP counts them.
std::atomic<unsigned> stops_noted{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "a signal handler counts the stops");

}  // namespace

void note_stop() { stops_noted.fetch_add(1); }

MachineTime::MachineTime(TimeBase& base) : base_(base), stops_taken_(stops_noted.load()) {}

bool MachineTime::take_stop()
{
    unsigned noted = stops_noted.load();
    if (noted == stops_taken_)
        return false;
    stops_taken_ = noted;
    return true;
}

// A stop that came while the program was working (not while the host slept for it) shows as a
// long gap between two looks at the host's clock: the machine's time stands where it was at the
// first of them.
std::int64_t MachineTime::now()
{
    std::int64_t base = base_.now();
    if (base_.runs_on_its_own()) {
        if (last_look_ >= 0 && base - last_look_ > kLongestStall && take_stop())
            lead_ -= base - last_look_;
        last_look_ = base;
    }
    return base + lead_;
}

void MachineTime::run_to(std::int64_t when, std::int64_t read)
{
    if (!base_.runs_on_its_own()) {
        base_.sleep_until(when);
        return;
    }
    lead_ += when - read;
}

void MachineTime::catch_up()
{
    if (lead_ <= 0)
        return;  // the host is there already
    std::int64_t target = now();
    if (lead_ <= 0)
        return;  // that look found a stop, whose time the machine runs through without sleeping
    base_.sleep_until(target);
    last_look_ = base_.now();
    std::int64_t late = last_look_ - target;
    // A long stall is a pause that the machine's time jumps over, unless it was a stop whose
    // frames are missed: then, as after any late wake-up, the machine goes on from its instant.
    lead_ = late > kLongestStall && !take_stop() ? 0 : -late;
}

}  // namespace machine
