// The playback loop on simulated time: when each frame is released, what the callback is asked,
// and how playback ends.
#include <gtest/gtest.h>

#include <functional>

#include "fli/errval.h"
#include "fli/flionce.h"
#include "fli/fliuntil.h"
#include "fli_fixtures.h"
#include "machine/machine.h"
#include "pc/vgavars.h"
#include "test_machine.h"

namespace {

using testing_support::TempFile;
using testing_support::TestMachine;
using writer::Bytes;
using writer::Palette;
using writer::Picture;

constexpr std::int64_t kDay = 1'573'040LL * 256;

// What the frame clock reads at simulated time `t`: the tick count and the part of the tick
// gone, which falls back to 0 in the tick's last 255 cycles.
std::int32_t clock_at(std::int64_t t)
{
    std::int64_t cycles = machine::cycles_at(t) % (kDay * 256);
    std::int64_t tick = cycles / 65536, in_tick = cycles % 65536;
    std::int64_t fraction = in_tick > 65280 ? 0 : (in_tick + 255) / 256;
    return static_cast<std::int32_t>(tick * 256 + fraction);
}

// The reading that first reaches `target`: a target on a tick boundary falls in the dip and is
// reached one unit later.
std::int32_t expected_release(std::int32_t target)
{
    target %= static_cast<std::int32_t>(kDay);
    return target % 256 == 0 ? target + 1 : target;
}

struct Ask {
    std::int16_t frame, frame_count, loop;
    std::int64_t time;
};

struct Reading {
    std::int16_t frame;  // the frame count of the ask before it
    std::int32_t value;
};

// The callback is a plain function, so the test's view of it lives here.
struct Recorder {
    TestMachine* m = nullptr;
    std::vector<Ask> asks;
    std::vector<Reading> readings;
    std::function<bool(const Ask&)> go_on;
};
Recorder* recorder = nullptr;

Boolean record(std::int16_t frame, std::int16_t frame_count, std::int16_t loop)
{
    Ask ask{frame, frame_count, loop, recorder->m->time.now()};
    recorder->asks.push_back(ask);
    return recorder->go_on(ask) ? 1 : 0;
}

struct Played {
    Errval result;
    std::vector<Ask> asks;
    std::vector<Reading> readings;
};

Played play(TestMachine& m, const Bytes& file_bytes, std::int16_t speed, std::function<bool(const Ask&)> go_on)
{
    TempFile file(file_bytes);
    Recorder r{&m, {}, {}, std::move(go_on)};
    recorder = &r;
    m.pc.observe_clock([&r](std::int64_t when) {
        r.readings.push_back({r.asks.empty() ? std::int16_t{0} : r.asks.back().frame, clock_at(when)});
    });
    Errval result = fli_until(testing_support::put_name(file.path()), speed, record);
    recorder = nullptr;
    EXPECT_EQ(m.pc.dos().open_files(), 0);
    EXPECT_EQ(m.pc.heap().blocks_in_use(), 0u);
    m.pc.observe_clock(nullptr);
    return {result, std::move(r.asks), std::move(r.readings)};
}

bool until_finished(const Ask& a) { return fli_until_finished(a.frame, a.frame_count, a.loop) != 0; }

// Pictures that differ in a square moving across, in one palette.
std::vector<Picture> moving_square(int frames)
{
    std::vector<Picture> pictures;
    for (int i = 0; i < frames; ++i)
        pictures.push_back(testing_support::square_picture(10 * i, 20, 16, static_cast<std::uint8_t>(2 + i)));
    return pictures;
}

Bytes animation(int frames, std::uint16_t speed)
{
    auto pictures = moving_square(frames);
    return writer::animation(pictures, std::vector<Palette>(pictures.size(), testing_support::ramp_palette()), speed);
}

// The reading that released each frame after the first: the last one taken while the callback's
// frame count was one less. The first entry is the reading taken after the first frame.
std::vector<std::int32_t> releases(const Played& run)
{
    std::vector<std::int32_t> times;
    for (std::size_t i = 0; i < run.readings.size(); ++i)
        if (i + 1 == run.readings.size() || run.readings[i + 1].frame != run.readings[i].frame)
            times.push_back(run.readings[i].value);
    return times;
}

long readings_with(const Played& run, std::int16_t frame)
{
    return std::count_if(run.readings.begin(), run.readings.end(), [&](const Reading& r) { return r.frame == frame; });
}

// Every frame after the first is released by the first reading at or past the previous release
// plus the delay. When the wait takes more than one reading, the machine answers one reading per
// clock unit, so the release is exactly on time (one unit late where the target falls into the
// dip at a tick's end).
void expect_schedule(const Played& run, std::int32_t delay)
{
    auto times = releases(run);
    for (std::size_t k = 1; k < times.size(); ++k) {
        std::int32_t target = times[k - 1] + delay;
        std::vector<std::int32_t> wait;
        for (const Reading& r : run.readings)
            if (r.frame == static_cast<std::int16_t>(k))
                wait.push_back(r.value);
        ASSERT_FALSE(wait.empty());
        for (std::size_t i = 0; i + 1 < wait.size(); ++i)
            EXPECT_LT(wait[i], target) << "frame " << k + 1 << " held back too long";
        EXPECT_GE(wait.back(), target) << "frame " << k + 1 << " released early";
        if (wait.size() > 1) {
            EXPECT_EQ(wait.back(), expected_release(target)) << "frame " << k + 1;
        }
    }
}

TEST(Playback, ReleasesEachFrameAtTheFirstReadingPastItsDelay)
{
    struct Case {
        const char* name;
        std::int16_t speed_argument;
        std::uint16_t header_speed;
        std::int32_t delay;
    } cases[] = {
        // clang-format off
        {"speed 0: no waiting", 0, 9, 0},
        {"negative argument, header 0", -1, 0, 0},
        {"speed 1, shorter than a refresh", 1, 0, 65},
        {"speed 5", 5, 0, 325},
        {"header speed 504", -1, 504, 32760},
        {"header speed 505 keeps its width", -1, 505, 32825},
        {"argument 3 over header 9", 3, 9, 195},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        Played run = play(m, animation(4, c.header_speed), c.speed_argument, until_finished);
        EXPECT_EQ(run.result, ERR_NONE);
        ASSERT_EQ(releases(run).size(), 4u);  // frames 1 to 4; the callback stops at 4
        expect_schedule(run, c.delay);
    }
}

TEST(Playback, AsksBeforeEveryFrameAndAtEveryReading)
{
    TestMachine m;
    Played run = play(m, animation(3, 2), -1, until_finished);
    auto times = releases(run);
    // One ask before the first frame, then in every wait one ask before every reading.
    ASSERT_EQ(run.asks.front().frame, 0);
    for (std::int16_t frame = 1; frame <= 2; ++frame) {
        auto asked = std::count_if(run.asks.begin(), run.asks.end(), [&](const Ask& a) { return a.frame == frame; });
        EXPECT_EQ(asked, readings_with(run, frame));
        EXPECT_GT(asked, 1);
    }
    EXPECT_EQ(run.asks.back().frame, 3);  // asked once more, and it said stop
    EXPECT_EQ(times.size(), 3u);
}

TEST(Playback, LongestHeaderSpeedIsNotCutToSixteenBits)
{
    TestMachine m;
    Played run = play(m, animation(2, 0xFFFF), -1, until_finished);
    auto times = releases(run);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[1] - times[0], 4'259'775);
}

TEST(Playback, FrameCountsThatShowLittleOrNothing)
{
    struct Case {
        const char* name;
        std::int16_t frame_count;
        std::size_t frames_shown;
    } cases[] = {{"one frame", 1, 1}, {"no frames", 0, 0}, {"negative count", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        zo_init_colors();
        Bytes file = animation(2, 0);
        Bytes counted = writer::header(c.frame_count, 0);
        std::copy(counted.begin() + 4, counted.begin() + 8, file.begin() + 4);
        Played run = play(m, file, -1, until_finished);
        EXPECT_EQ(run.result, ERR_NONE);
        EXPECT_EQ(releases(run).size(), c.frames_shown);
        EXPECT_EQ(m.pc.dos().calls(0x3F), c.frames_shown == 0 ? 1 : 3);  // header, frame header, data
    }
}

TEST(Playback, EndlessFrameCountZeroStopsAfterOneEmptyPass)
{
    TestMachine m;
    Bytes file = animation(1, 0);
    Bytes none = writer::header(0, 0);
    std::copy(none.begin() + 4, none.begin() + 8, file.begin() + 4);
    Played run = play(m, file, -1, [](const Ask&) { return true; });
    EXPECT_EQ(run.result, ERR_NONE);
}

TEST(Playback, WrapsThroughTheRingFrameWithCountersPassingTheirLimit)
{
    // Two frames a pass: the second picture, then the ring frame back to the first. Both
    // counters are 16-bit and go from 32,767 to -32,768.
    TestMachine m;
    auto pictures = moving_square(2);
    Bytes file = writer::animation(pictures, std::vector<Palette>(2, testing_support::ramp_palette()), 0);
    std::int16_t last_loop = 0;
    int passes_checked = 0;
    bool frame_wrapped = false;
    Played run = play(m, file, 0, [&](const Ask& a) {
        if (a.loop != last_loop) {
            EXPECT_EQ(static_cast<std::int16_t>(last_loop + 1), a.loop);
            if (testing_support::video_picture() != pictures[0])
                ADD_FAILURE() << "pass " << a.loop << " did not end on the first picture";
            ++passes_checked;
            last_loop = a.loop;
        }
        frame_wrapped = frame_wrapped || a.frame < 0;
        return a.loop != -32767;
    });
    EXPECT_EQ(run.result, ERR_NONE);
    EXPECT_TRUE(frame_wrapped);
    EXPECT_EQ(passes_checked, 32769);
}

TEST(Playback, FileCutInsideAFrameShowsWhatCameBefore)
{
    TestMachine m;
    auto pictures = moving_square(4);
    Bytes file = writer::animation(pictures, std::vector<Palette>(4, testing_support::ramp_palette()), 1);
    // Cut inside frame 4: find it by walking the frame sizes from the header on.
    std::size_t at = 128;
    for (int i = 0; i < 3; ++i)
        at += static_cast<std::size_t>(file[at] | (file[at + 1] << 8) | (file[at + 2] << 16));
    file.resize(at + 20);
    Played run = play(m, file, -1, until_finished);
    EXPECT_EQ(run.result, ERR_SHORT_READ);
    EXPECT_EQ(releases(run).size(), 4u);  // frame 4 was released, and its read failed
    EXPECT_EQ(testing_support::video_picture(), pictures[2]);
}

TEST(Playback, FileWithoutItsRingFramePlaysOnce)
{
    TestMachine m;
    auto pictures = moving_square(3);
    std::vector<Bytes> parts = {writer::header(3, 1)};
    parts.push_back(writer::first_frame(pictures[0], testing_support::ramp_palette()));
    for (std::size_t i = 1; i < 3; ++i)
        parts.push_back(writer::delta_frame(pictures[i - 1], testing_support::ramp_palette(), pictures[i],
                                            testing_support::ramp_palette()));
    Played run = play(m, testing_support::concat(parts), -1, until_finished);
    EXPECT_EQ(run.result, ERR_NONE);
    EXPECT_EQ(testing_support::video_picture(), pictures[2]);
}

TEST(Playback, CallbackStoppingDuringAWait)
{
    TestMachine m;
    auto pictures = moving_square(3);
    int asks_for_second = 0;
    Played run = play(m, writer::animation(pictures, std::vector<Palette>(3, testing_support::ramp_palette()), 10), -1,
                      [&](const Ask& a) { return a.frame != 1 || ++asks_for_second < 3; });
    EXPECT_EQ(run.result, ERR_NONE);
    EXPECT_EQ(testing_support::video_picture(), pictures[0]);
}

TEST(Playback, FirstFrameFailingIsReported)
{
    TestMachine m;
    Bytes file = testing_support::concat({writer::header(3, 0), writer::frame_raw(30, 0x1234, 1, Bytes(14, 0))});
    Played run = play(m, file, -1, until_finished);
    EXPECT_EQ(run.result, ERR_DAMAGED);
    EXPECT_EQ(run.asks.size(), 1u);
}

TEST(Playback, WaitAcrossMidnightEndsWhenTheDelayHasPassed)
{
    // Start a few clock units before midnight, with a delay that reaches past it.
    std::int64_t before_midnight = machine::nanos_at_cycle(kDay * 256 - 40 * 256);
    TestMachine m(true, before_midnight);
    Played run = play(m, animation(3, 2), -1, until_finished);
    EXPECT_EQ(run.result, ERR_NONE);
    auto times = releases(run);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_GT(times[0], times[1]);  // the clock fell back to 0 in between
    EXPECT_EQ(times[1], expected_release(static_cast<std::int32_t>((times[0] + 130) % kDay)));
    EXPECT_EQ(times[2], expected_release(times[1] + 130));
}

}  // namespace
