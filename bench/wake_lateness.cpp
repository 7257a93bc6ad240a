// How late the host clock's sleeps wake, and what waking costs, in isolation. Sleeps to every
// UNITS-th clock-unit boundary (a unit is 256 timer cycles, about 214.6 us) for a few seconds,
// first with the time base's own timer slack and then with the kernel's default one. One unit is
// what a machine that slept at every poll of the frame clock cost; the machine now sleeps about
// once a frame, 325 units at speed 5.
//
//   wake_lateness [SECONDS [UNITS]]
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "format/units.h"
#include "machine/machine.h"
#include "machine/timebase.h"

namespace {

constexpr std::int64_t kCyclesPerClockUnit = format::kTimerCyclesPerClockUnit;

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void measure(const char* what, machine::HostTimeBase& time, double seconds, std::int64_t units)
{
    std::int64_t start = time.now();
    std::int64_t end = start + static_cast<std::int64_t>(seconds * 1e9);
    std::int64_t cycle = machine::cycles_at(start) / kCyclesPerClockUnit * kCyclesPerClockUnit + 1;
    std::vector<double> late;
    double cpu = cpu_seconds();
    for (;;) {
        cycle += units * kCyclesPerClockUnit;
        std::int64_t deadline = machine::nanos_at_cycle(cycle);
        if (deadline > end)
            break;
        time.sleep_until(deadline);
        late.push_back(static_cast<double>(time.now() - deadline) * 1e-3);
    }
    cpu = cpu_seconds() - cpu;
    double wall = static_cast<double>(time.now() - start) * 1e-9;
    std::sort(late.begin(), late.end());
    auto at = [&](double p) { return late[static_cast<std::size_t>(p * static_cast<double>(late.size() - 1))]; };
    std::printf("%-24s %6zu wakes, lateness us: p50 %6.1f  p99 %6.1f  max %7.1f;  cpu %.2f%% of one core\n", what,
                late.size(), at(0.5), at(0.99), late.back(), 100.0 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    std::int64_t units = argc > 2 ? std::max(1LL, std::atoll(argv[2])) : 1;
    machine::HostTimeBase time;
    measure("the time base's slack", time, seconds, units);
    // The time base sets its slack once per thread; 0 gives the thread the kernel's default back.
    prctl(PR_SET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    std::printf("(slack now %d ns)\n", prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL));
    measure("the default slack", time, seconds, units);
    return 0;
}
