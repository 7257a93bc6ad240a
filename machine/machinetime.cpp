/*
 * Keeps the machine's time as the base's plus a lead, which polls extend and catching up sleeps
 * away.
 */
#include "machine/machinetime.h"

namespace machine {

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
    base_.sleep_until(target);
    std::int64_t late = base_.now() - target;
    // Waking 3 ms late leaves a lead of -3 ms, so now() still continues from target.
    lead_ = late > kLongestStall ? 0 : -late;
}

}  // namespace machine
