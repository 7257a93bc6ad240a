#include "tools/fliexport/exportschedule.h"

namespace fliexport {

namespace {

constexpr std::int64_t kMillisecondsPerSecond = 1000;

}  // namespace

// Exact in 128 bits: k, a FLC pause of up to 2^32 - 1 ms and the units stay far inside them.
std::int64_t start_in_units(std::int64_t k, std::int64_t pause, format::TimeUnit unit, int units_per_second)
{
    __int128 scaled = __int128{k} * pause * unit.numerator * units_per_second;
    __int128 per_unit = unit.denominator;
    return static_cast<std::int64_t>((2 * scaled + per_unit) / (2 * per_unit));
}

Schedule plan_schedule(const ScheduleRequest& request)
{
    Schedule schedule;
    const std::int64_t n = request.frame_count;
    if (n <= 0)
        return schedule;
    auto start = [&](std::int64_t k) {
        return start_in_units(k, request.pause, request.time_unit, request.units_per_second);
    };
    auto long_enough = [&](std::int64_t units) {
        return units * kMillisecondsPerSecond >= std::int64_t{request.min_delay_ms} * request.units_per_second;
    };
    // Played once, the last frame is kept whatever comes before it, and the frames before it
    // must leave it room; looping, the end of the pass is where the first frame comes again.
    const std::int64_t last_candidate = request.looping ? n - 1 : n - 2;
    const std::int64_t end = request.looping ? start(n) : start(n - 1);
    std::vector<std::int64_t> shown{0};
    for (std::int64_t k = 1; k <= last_candidate; ++k) {
        if (long_enough(start(k) - start(shown.back())) && long_enough(end - start(k)))
            shown.push_back(k);
    }
    if (!request.looping && n > 1) {
        // Frame 1 too close before the last frame is merged into it, which then starts at once.
        if (shown.size() == 1 && !long_enough(start(n - 1)))
            shown.clear();
        shown.push_back(n - 1);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        std::int64_t from = i == 0 ? 0 : start(shown[i]);
        std::int64_t to = i + 1 < shown.size() ? start(shown[i + 1]) : start(n);
        schedule.slots.push_back({shown[i], from, to - from});
    }
    schedule.merged = n - static_cast<std::int64_t>(shown.size());
    return schedule;
}

}  // namespace fliexport
