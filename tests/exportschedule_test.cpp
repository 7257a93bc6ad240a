// The export schedule over a sweep of speeds, frame counts and minimum delays, checked against
// the playback schedule computed here exactly: every start within half a unit, no delay below
// the minimum, the pace kept to the end of the pass, and merging only where frames come too fast.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/fliexport/exportschedule.h"

namespace {

using fliexport::plan_schedule;
using fliexport::ScheduleRequest;

double exact_start(std::int64_t k, int speed, int units_per_second)
{
    return static_cast<double>(k) * speed * 65 * 256 / 1'193'182.0 * units_per_second;
}

void expect_keeps_pace(int speed, int frames, int units_per_second, int min_delay, bool looping)
{
    SCOPED_TRACE(::testing::Message() << "unit 1/" << units_per_second << " s, min " << min_delay << " ms, looping "
                                      << looping << ", speed " << speed << ", " << frames << " frames");
    auto schedule = plan_schedule({frames, speed * 65, format::kClockUnit, units_per_second, min_delay, looping});
    const auto& slots = schedule.slots;
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(schedule.merged + static_cast<std::int64_t>(slots.size()), frames);
    const double unit_ms = 1000.0 / units_per_second;
    const double end = exact_start(frames, speed, units_per_second);
    // A pass shorter than the minimum (or, played once, a last frame due sooner) leaves one
    // slot, or the last frame taking the first one's place.
    const double last_due = exact_start(looping ? frames : frames - 1, speed, units_per_second) * unit_ms;
    const bool squeezed = last_due < min_delay;
    std::int64_t at = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].start, at);
        if (!squeezed || looping) {
            EXPECT_LE(std::abs(static_cast<double>(at) - exact_start(slots[i].frame, speed, units_per_second)), 0.5);
        }
        if (i > 0) {
            EXPECT_GT(slots[i].frame, slots[i - 1].frame);
        }
        bool last = i + 1 == slots.size();
        if ((!last || looping) && !squeezed) {
            EXPECT_GE(static_cast<double>(slots[i].delay) * unit_ms, min_delay);
        }
        at += slots[i].delay;
    }
    EXPECT_LE(std::abs(static_cast<double>(at) - end), 0.5) << "the pass lasts as vumo's does";
    EXPECT_EQ(looping ? slots.front().frame : slots.back().frame, looping ? 0 : frames - 1);
    if (min_delay == 0) {
        EXPECT_EQ(schedule.merged, 0);
    }
}

TEST(ExportSchedule, KeepsThePaceWithinHalfAUnitAndTheMinimumDelay)
{
    for (int units_per_second : {100, 1000})
        for (int min_delay : {0, 20, 55})
            for (bool looping : {true, false})
                for (int speed = 0; speed <= 12; ++speed)
                    for (int frames = 1; frames <= 40; ++frames)
                        expect_keeps_pace(speed, frames, units_per_second, min_delay, looping);
}

// A pause that the unit shows well keeps every frame; at speed 1 (about 14 ms) some frames are
// merged at the default minimum, and the delays alternate so that the pace is kept.
TEST(ExportSchedule, MergesOnlyFramesDueTooSoon)
{
    auto five = plan_schedule({100, 5 * 65, format::kClockUnit, 100, 20, true});
    EXPECT_EQ(five.merged, 0);
    auto one = plan_schedule({100, 65, format::kClockUnit, 100, 20, true});
    EXPECT_GT(one.merged, 0);
    EXPECT_LT(one.merged, 50);
    for (const auto& slot : one.slots)
        EXPECT_GE(slot.delay, 2);
}

// FLC files count milliseconds: every start lands exactly where the file says, at any length,
// in the WebP unit, and within half a unit in GIF's.
TEST(ExportSchedule, MillisecondFilesKeepTheirExactStarts)
{
    for (std::int64_t pause : {1LL, 7LL, 45LL, 100LL, 4'294'967'295LL}) {
        SCOPED_TRACE(pause);
        auto webp = plan_schedule({2000, pause, format::kMillisecond, 1000, 0, false});
        ASSERT_EQ(webp.slots.size(), 2000u);
        for (const auto& slot : webp.slots)
            ASSERT_EQ(slot.start, slot.frame * pause);
        auto gif = plan_schedule({2000, pause, format::kMillisecond, 100, 0, false});
        for (const auto& slot : gif.slots)
            ASSERT_LE(std::abs(static_cast<double>(slot.start) - static_cast<double>(slot.frame * pause) / 10.0), 0.5);
    }
}

TEST(ExportSchedule, LongFilesStayOnTime)
{
    // 32767 frames at the longest pause: starts far beyond 32 bits of units.
    auto schedule = plan_schedule({32767, 0xFFFF * 65, format::kClockUnit, 1000, 20, true});
    ASSERT_EQ(schedule.slots.size(), 32767u);
    const auto& last = schedule.slots.back();
    EXPECT_LE(std::abs(static_cast<double>(last.start) - exact_start(32766, 0xFFFF, 1000)), 0.5);
}

}  // namespace
