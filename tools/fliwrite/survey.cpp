/*
 * Makes one pass over the inputs to gather how long each frame lasts, then turns those times into
 * a pause for the output and a count of showings for each frame. The same pass feeds colours to
 * `recolour` where it learns from them. The survey has to come first, as its result is an argument
 * of the scheduling step; an empty survey, as raw input gives, leads to the pause from the
 * options.
 */
#include "tools/fliwrite/survey.h"

#include <algorithm>
#include <cstdio>

#include "tools/fliwrite/framefeed.h"

namespace fliwrite {

Survey survey(const Options& options, const std::vector<frames::Input>& inputs, frames::Recolour& recolour,
              std::size_t most)
{
    Survey found;
    if (options.raw)
        return found;
    const bool learns = recolour.learns();
    FrameFeed feed(options, inputs, learns ? frames::Pixels::kDecoded : frames::Pixels::kTimesOnly, false);
    // Once false this stays false, because `one_fli_speed` holds just the latest frame's speed:
    // speeds 5, 6, 6 would otherwise end looking as if they agreed.
    bool all_fli = true;
    while (std::optional<frames::Frame> frame = feed.next()) {
        if (learns)
            recolour.learn(*frame);
        found.durations.push_back(frame->duration_ms);
        if (!frame->fli_speed || (found.one_fli_speed && *found.one_fli_speed != *frame->fli_speed))
            all_fli = false;
        found.one_fli_speed = frame->fli_speed;
        if (found.durations.size() > most)
            break;
    }
    if (!all_fli || found.durations.empty())
        found.one_fli_speed.reset();
    return found;
}

frames::Schedule schedule_for(const Options& options, const Survey& survey, bool flc, std::size_t frames,
                              std::size_t most)
{
    const std::uint32_t given = flc ? flc_speed_ms(options) : options.speed;
    const bool any_times = std::any_of(survey.durations.begin(), survey.durations.end(),
                                       [](const auto& d) { return d.has_value(); });
    // A pause asked for on the command line wins over the inputs' times, and each frame is then
    // shown once.
    if (options.ms || options.speed_given || !any_times)
        return {given, std::vector<std::uint32_t>(frames, 1), 0};
    // The speed word is passed on as it is, before any use of milliseconds, so it goes through no
    // rounding.
    if (!flc && survey.one_fli_speed)
        return {*survey.one_fli_speed, std::vector<std::uint32_t>(frames, 1), 0};
    // A PNG among frames with times lasts the pause -s gives.
    std::vector<std::uint32_t> durations;
    for (const auto& d : survey.durations)
        durations.push_back(d.value_or(flc_speed_ms(options)));
    const frames::PauseUnit unit = flc ? frames::PauseUnit::kMillisecond : frames::PauseUnit::kFliSpeed;
    frames::Schedule schedule = frames::choose_pause(durations, unit, most);
    if (schedule.worst_error_ms >= 0.5) {
        std::fprintf(stderr,
                     "vumo-fliwrite: at a pause of %.1f ms, frames start up to %.1f ms from their times in the input\n",
                     schedule.pause * frames::unit_ms(unit), schedule.worst_error_ms);
    }
    return schedule;
}

}  // namespace fliwrite
