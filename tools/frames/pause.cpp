/*
 * Chooses the one pause, in the unit asked for, that keeps frames of differing lengths closest to
 * their times. choose_pause() gathers candidate pauses, try_pause() lays the frames out on each
 * one's grid, and better() ranks the results. Frames of equal length skip the search.
 */
#include "tools/frames/pause.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "format/units.h"

namespace frames {

namespace {

constexpr double kShortestPauseMs = 10;  // below this, players and screens cannot keep up
constexpr double kLongestSearchedMs = 1000;

struct Trial {
    std::uint32_t pause = 0;
    std::vector<std::uint32_t> repeats;
    double worst = 0;
    std::uint64_t frames = 0;
};

// Each frame starts at the pause nearest its input time, and after the frame before it.
Trial try_pause(const std::vector<std::uint32_t>& durations, std::uint32_t pause, double pause_ms)
{
    // With durations 25 and 40 ms and a pause of 10 ms, the starts are slots 0 and 3 and the end
    // is slot 7: repeats 3 and 4, 7 frames, worst error 5 ms.
    Trial trial{pause, {}, 0, 0};
    double time = 0;
    std::uint64_t slot = 0;
    std::vector<std::uint64_t> starts;
    for (std::uint32_t d : durations) {
        auto nearest = static_cast<std::uint64_t>(std::llround(time / pause_ms));
        // At least one slot past the frame before, so even a frame of 0 ms is shown.
        slot = starts.empty() ? 0 : std::max(slot + 1, nearest);
        starts.push_back(slot);
        trial.worst = std::max(trial.worst, std::abs(static_cast<double>(slot) * pause_ms - time));
        time += d;
    }
    // The end is where the next pass starts, so it is a start too.
    auto end = std::max(slot + 1, static_cast<std::uint64_t>(std::llround(time / pause_ms)));
    trial.worst = std::max(trial.worst, std::abs(static_cast<double>(end) * pause_ms - time));
    starts.push_back(end);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        trial.repeats.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(starts[i + 1] - starts[i], UINT32_MAX)));
    trial.frames = end;
    return trial;
}

// Fitting in `max_frames` outranks accuracy. When neither fits, the longer pause wins, as the way
// to fewer frames.
bool better(const Trial& a, const Trial& b, std::size_t max_frames)
{
    bool a_fits = a.frames <= max_frames, b_fits = b.frames <= max_frames;
    if (a_fits != b_fits)
        return a_fits;
    if (!a_fits)
        return a.pause > b.pause;
    // The tolerance keeps rounding noise in the doubles from deciding between equal errors.
    if (std::abs(a.worst - b.worst) > 1e-9)
        return a.worst < b.worst;
    return a.pause > b.pause;
}

}  // namespace

double unit_ms(PauseUnit unit)
{
    return unit == PauseUnit::kMillisecond
               ? 1.0
               : 1000.0 * format::kTimerCyclesPerSpeedUnit / static_cast<double>(format::kTimerHz);
}

Schedule choose_pause(const std::vector<std::uint32_t>& durations, PauseUnit unit, std::size_t max_frames)
{
    const double ms = unit_ms(unit);
    if (durations.empty())
        return {};
    std::set<std::uint32_t> candidates;
    const std::uint32_t longest = *std::max_element(durations.begin(), durations.end());
    const long long most = unit == PauseUnit::kFliSpeed ? 65535 : UINT32_MAX;  // the header's field
    // Never 0, by which try_pause() would divide.
    auto in_units = [&](double t) { return static_cast<std::uint32_t>(std::clamp<long long>(std::llround(t / ms), 1, most)); };
    if (std::all_of(durations.begin(), durations.end(), [&](std::uint32_t d) { return d == durations.front(); })) {
        const std::uint32_t d = durations.front();
        const std::uint32_t pause = d == 0 ? 0 : in_units(d);
        // Each frame adds the same error, so the worst is at the end: ten frames of 100 ms at 7
        // FLI units (97.62 ms) end about 23.8 ms early.
        const double drift = static_cast<double>(durations.size()) * std::abs(pause * ms - d);
        return {pause, std::vector<std::uint32_t>(durations.size(), 1), drift};
    }
    auto first = static_cast<std::uint32_t>(std::ceil(kShortestPauseMs / ms));
    auto last = in_units(std::min<double>(std::max<double>(longest, kShortestPauseMs), kLongestSearchedMs));
    for (std::uint32_t p = first; p <= last; ++p)
        candidates.insert(p);
    // Adds the durations beyond the searched range: frames of 3000 and 6000 ms get an exact pause
    // of 3000 ms.
    for (std::uint32_t d : durations)
        if (d >= kShortestPauseMs)
            candidates.insert(in_units(d));
    // Coarser pauses for inputs too long for the frame count at any of the above.
    for (std::uint32_t p = last; p <= most / 2 && p * ms < 1e7; p *= 2)
        candidates.insert(p);

    Trial best;
    bool any = false;
    for (std::uint32_t p : candidates) {
        Trial trial = try_pause(durations, p, p * ms);
        // The first trial is taken unranked, since the empty `best`, with no error and no frames,
        // would beat real ones.
        if (!any || better(trial, best, max_frames)) {
            best = std::move(trial);
            any = true;
        }
    }
    return {best.pause, std::move(best.repeats), best.worst};
}

}  // namespace frames
