// The machine's own time on a host-like time base: one that passes by itself and wakes late from
// every sleep, by a random amount. Busy polls run the machine's time ahead without sleeping; the
// host sleeps only when something leaves the machine; a late wake-up never moves a release, and
// only a long stall moves the machine's time on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "fli/errval.h"
#include "fli/flionce.h"
#include "fli/fliuntil.h"
#include "fli_fixtures.h"
#include "machine/machine.h"
#include "machine/machinetime.h"
#include "machine/vgastatus.h"
#include "pc/clock.h"
#include "pc/dosfile.h"
#include "pc/sysint.h"
#include "pc/waitvbl.h"
#include "test_machine.h"

namespace {

using testing_support::TempFile;
using writer::Bytes;
using writer::Palette;

constexpr std::int64_t kMillisecond = 1'000'000;
// What one look at the host's clock costs it, as the program's own work between looks would.
constexpr std::int64_t kLookCost = 150;

// Time that runs by itself, a little at every look, and wakes from each sleep late by up to
// `most_late`, at random; `stall` may add more to a sleep, given its deadline.
class LateWakingTime final : public machine::TimeBase {
public:
    LateWakingTime(std::int64_t most_late, unsigned seed) : random_(seed), late_(0, most_late) {}

    std::int64_t now() override
    {
        now_ += kLookCost;
        if (look_stall)
            now_ += look_stall(now_);
        return now_;
    }
    void sleep_until(std::int64_t deadline) override
    {
        ++sleeps_;
        now_ = std::max(now_, deadline) + late_(random_);
        if (stall)
            now_ += stall(deadline);
    }
    bool runs_on_its_own() const override { return true; }

    int sleeps() const { return sleeps_; }
    std::int64_t peek() const { return now_; }  // without the cost of a look
    std::function<std::int64_t(std::int64_t deadline)> stall;
    std::function<std::int64_t(std::int64_t now)> look_stall;  // more time passed before this look

private:
    std::int64_t now_ = testing_support::kMorning;
    int sleeps_ = 0;
    std::mt19937 random_;
    std::uniform_int_distribution<std::int64_t> late_;
};

constexpr std::uint8_t kBackground = 1;
constexpr int kSquareRow = 30;

// Keeps the host's time of every snapshot, by the colour of the square it shows: when the world
// saw each frame.
class TimedMonitor final : public machine::Monitor {
public:
    explicit TimedMonitor(LateWakingTime& time) : time_(time) {}
    bool shows_mode13h() override { return true; }
    void show(const machine::Snapshot& shot) override
    {
        auto row = std::span(shot.pixels).subspan(kSquareRow * 320, 320);
        auto square = std::find_if(row.begin(), row.end(), [](std::uint8_t p) { return p != kBackground; });
        if (square != row.end())
            shown[*square] = time_.peek();
    }
    std::map<std::uint8_t, std::int64_t> shown;  // by the square's colour

private:
    LateWakingTime& time_;
};

struct HostLikeMachine {
    HostLikeMachine(std::int64_t most_late, unsigned seed)
        : time(most_late, seed), monitor(time), pc(time, monitor), installed(pc)
    {
    }
    LateWakingTime time;
    TimedMonitor monitor;
    machine::Machine pc;
    machine::Installed installed;
};

std::uint8_t colour_of(int frame) { return static_cast<std::uint8_t>(2 + frame); }

// A square moving one step a frame, in a colour of its own, so that every frame shows something
// new and each snapshot tells which frame it is.
Bytes animation(int frames, std::uint16_t speed)
{
    std::vector<writer::Picture> pictures;
    for (int i = 0; i < frames; ++i)
        pictures.push_back(testing_support::square_picture(8 * i, kSquareRow, 20, colour_of(i), kBackground));
    return writer::animation(pictures, std::vector<Palette>(pictures.size(), testing_support::ramp_palette()), speed);
}

// The clock reading (in 1/256 of a tick, as the program reads it) of a machine time.
std::int32_t clock_at(std::int64_t nanos)
{
    std::int64_t cycles = machine::cycles_at(nanos);
    constexpr std::int64_t kCyclesPerTick = 65'536;
    std::int64_t in_tick = cycles % kCyclesPerTick;
    std::int64_t fraction = in_tick > kCyclesPerTick - 256 ? 0 : (in_tick + 255) / 256;
    return static_cast<std::int32_t>(cycles / kCyclesPerTick * 256 + fraction);
}

struct Release {
    std::int64_t when;  // the machine's time of the reading that released the frame
    std::int32_t reading;
};

struct Played {
    // The reading taken after the first frame, then the one that released each frame after it.
    std::vector<Release> releases;
};

std::int16_t asked_frame = 0;
Boolean note_frame(std::int16_t frame, std::int16_t frame_count, std::int16_t loop)
{
    asked_frame = frame;
    return fli_until_finished(frame, frame_count, loop);
}

// Plays the file once and gives the reading taken after the first frame and the one that
// released each frame after it: the last one taken while the callback was asking for it.
Played play(HostLikeMachine& m, const Bytes& bytes)
{
    TempFile file(bytes);
    std::vector<std::pair<std::int16_t, Release>> readings;
    m.pc.observe_clock([&](std::int64_t when) { readings.push_back({asked_frame, {when, clock_at(when)}}); });
    asked_frame = 0;
    EXPECT_EQ(fli_until(testing_support::put_name(file.path()), -1, note_frame), ERR_NONE);
    m.pc.snapshot();  // as the host does when the program has ended: the last frame is shown
    m.pc.observe_clock(nullptr);
    Played run;
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (i + 1 == readings.size() || readings[i + 1].first != readings[i].first)
            run.releases.push_back(readings[i].second);
    return run;
}

// The reading that first reaches `target`: a target in the dip at a tick's end is reached one
// unit later.
std::int32_t expected_release(std::int32_t target) { return target % 256 == 0 ? target + 1 : target; }

struct LatenessCase {
    const char* name;
    std::int64_t most_late;
    unsigned seed;
    std::uint16_t speed;
};

TEST(MachineTime, LateWakeUpsNeitherDelayNorDriftTheReleases)
{
    const LatenessCase cases[] = {
        // clang-format off
        {"up to 1 ms late, speed 1", 1 * kMillisecond, 1, 1},
        {"up to 10 ms late, speed 5", 10 * kMillisecond, 2, 5},
        {"up to 40 ms late, beyond a frame at speed 1", 40 * kMillisecond, 3, 1},
        // clang-format on
    };
    for (const LatenessCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostLikeMachine m(c.most_late, c.seed);
        constexpr int kFrames = 24;
        Played run = play(m, animation(kFrames, c.speed));
        ASSERT_EQ(run.releases.size(), static_cast<std::size_t>(kFrames));
        std::int32_t delay = 65 * c.speed;
        // Exact to the unit: each release is the first reading that reaches the one before it
        // plus the delay, so nothing a wake-up lost is carried into the next frame.
        for (std::size_t k = 1; k < run.releases.size(); ++k)
            EXPECT_EQ(run.releases[k].reading, expected_release(run.releases[k - 1].reading + delay))
                << "frame " << k + 1;
        // Each released frame waits for a retrace before its colours; the world saw it then, late
        // by no more than one wake-up's lateness, however many frames went before.
        for (std::size_t k = 1; k < run.releases.size(); ++k) {
            std::int64_t released = run.releases[k].when;
            std::int64_t retrace = machine::in_retrace(released) ? released : machine::next_status_change(released);
            auto shown = m.monitor.shown.find(colour_of(static_cast<int>(k)));
            ASSERT_NE(shown, m.monitor.shown.end()) << "frame " << k + 1;
            EXPECT_GE(shown->second, retrace) << "frame " << k + 1;
            EXPECT_LE(shown->second - retrace, c.most_late + kMillisecond) << "frame " << k + 1;
        }
        EXPECT_LE(m.time.sleeps(), 3 * kFrames) << "a sleep or two a frame, not one a clock unit";
    }
}

struct StallCase {
    const char* name;
    std::int64_t stall;
    bool time_jumps;
};

// At speed 5 (325 units, 69.7 ms a frame) one sleep in the middle of playback wakes far later
// than the others. Up to the bound the stall is forgiven; beyond it the machine's time moves on
// to the host's, so the next frame comes at once and the frames after it keep the delay from
// there, rather than hurrying to make up for the pause.
TEST(MachineTime, OnlyALongStallMovesTheMachinesTimeOn)
{
    const StallCase cases[] = {
        // clang-format off
        {"a stall of 30 ms", 30 * kMillisecond, false},
        {"a stall of 49 ms", 49 * kMillisecond, false},
        {"a stall of 400 ms", 400 * kMillisecond, true},
        {"a stall of 10 s", 10'000 * kMillisecond, true},
        // clang-format on
    };
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostLikeMachine m(0, 1);
        bool stalled = false;
        m.time.stall = [&](std::int64_t deadline) {
            if (stalled || deadline < testing_support::kMorning + 500 * kMillisecond)
                return std::int64_t{0};
            stalled = true;
            return c.stall;
        };
        Played run = play(m, animation(16, 5));
        ASSERT_EQ(run.releases.size(), 16u);
        int jumps = 0;
        for (std::size_t k = 1; k < run.releases.size(); ++k) {
            std::int32_t step = run.releases[k].reading - run.releases[k - 1].reading;
            if (step > 326) {
                ++jumps;
                EXPECT_GE(machine::nanos_at_cycle(std::int64_t{step} * 256), c.stall) << "frame " << k + 1;
            } else {
                EXPECT_EQ(run.releases[k].reading, expected_release(run.releases[k - 1].reading + 325))
                    << "frame " << k + 1;
            }
        }
        EXPECT_EQ(jumps, c.time_jumps ? 1 : 0);
    }
}

// A stop of 1 s that the display has noted (Ctrl-Z with the terminal), whether the host was
// asleep for the next frame or the program was at work when it came: the releases stay on the
// file's schedule, the frames due during the stop are shown at once after it (missed, not played
// later), and the last frame is shown when it was due, as if there had been no stop.
TEST(MachineTime, AStopsFramesAreMissedAndTheFileEndsOnTime)
{
    constexpr std::int64_t kStop = 1'000 * kMillisecond;
    constexpr int kFrames = 40;
    const std::int64_t delay = machine::nanos_at_cycle(325 * 256);
    for (bool while_asleep : {true, false}) {
        SCOPED_TRACE(while_asleep ? "stopped while the host slept" : "stopped while the program worked");
        HostLikeMachine m(0, 1);
        bool stopped = false;
        auto stop = [&](std::int64_t at) {
            if (stopped || at < testing_support::kMorning + 500 * kMillisecond)
                return std::int64_t{0};
            stopped = true;
            machine::note_stop();  // as the terminal's stop handler does before the process stops
            return kStop;
        };
        if (while_asleep)
            m.time.stall = stop;
        else
            m.time.look_stall = stop;
        Played run = play(m, animation(kFrames, 5));
        ASSERT_TRUE(stopped);
        ASSERT_EQ(run.releases.size(), static_cast<std::size_t>(kFrames));
        for (std::size_t k = 1; k < run.releases.size(); ++k)
            EXPECT_EQ(run.releases[k].reading, expected_release(run.releases[k - 1].reading + 325)) << "frame " << k + 1;
        auto first = m.monitor.shown.find(colour_of(1));
        auto last = m.monitor.shown.find(colour_of(kFrames - 1));
        ASSERT_NE(first, m.monitor.shown.end());
        ASSERT_NE(last, m.monitor.shown.end());
        EXPECT_LT(last->second - first->second, (kFrames - 2) * delay + 10 * kMillisecond)
            << "the stop's length was added to the run";
    }
}

void interrupt(std::uint16_t number, std::uint16_t ax, std::uint16_t bx = 0)
{
    Regs r{};
    r.ax = ax;
    r.bx = bx;
    i86_sysint(number, &r, &r);
}

struct LeaveCase {
    const char* name;
    void (*act)(HostLikeMachine&, Dfile);
    bool host_sleeps;
    bool host_sleeps_with_files_inside;  // the host's files in its own memory (keep_files_inside)
};

// After two readings of the clock in a row, the machine's time stands a clock unit ahead of the
// host's, with no sleep taken; only what leaves the machine waits for the host to get there.
TEST(MachineTime, TheHostSleepsOnlyWhenSomethingLeavesTheMachine)
{
    const LeaveCase cases[] = {
        // clang-format off
        {"a file read", [](HostLikeMachine&, Dfile f) { std::uint8_t b[4]; dos_rw(f, Far(0x2000, 0), sizeof b, DOS_READ); }, true, false},
        {"a write of nothing to standard error", [](HostLikeMachine&, Dfile) { interrupt(0x21, 0x4000, 2); }, true, true},
        {"a file write", [](HostLikeMachine&, Dfile f) { std::uint8_t b[4]{}; dos_rw(f, Far(0x2000, 0), sizeof b, DOS_WRITE); }, true, true},
        {"a file seek", [](HostLikeMachine&, Dfile f) { dos_seek(f, 0, DOS_SEEK_START); }, true, false},
        {"a file close", [](HostLikeMachine&, Dfile f) { dos_close(f); }, true, false},
        {"the mode query", [](HostLikeMachine&, Dfile) { interrupt(0x10, 0x0F00); }, true, true},
        {"a changed picture shown at the next poll", [](HostLikeMachine&, Dfile) { far_write8(machine::kVideo, 3); zo_getclock(); }, true, true},
        {"the program's end", [](HostLikeMachine& m, Dfile) { m.pc.snapshot(); }, true, true},
        {"memory from DOS", [](HostLikeMachine&, Dfile) { interrupt(0x21, 0x4800); }, false, false},
        {"a DOS function not offered", [](HostLikeMachine&, Dfile) { interrupt(0x21, 0x4100); }, false, false},
        {"a colour to the DAC", [](HostLikeMachine&, Dfile) { cpu_out(0x3C8, 1); cpu_out(0x3C9, 5); }, false, false},
        {"the timer's count", [](HostLikeMachine&, Dfile) { cpu_in(0x40); }, false, false},
        {"an unchanged picture at the next poll", [](HostLikeMachine&, Dfile) { zo_getclock(); }, false, false},
        // clang-format on
    };
    TempFile file(Bytes(16, 7));
    for (bool files_inside : {false, true}) {
        for (const LeaveCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (files_inside ? ", the files inside" : ""));
            HostLikeMachine m(0, 1);
            if (files_inside)
                m.pc.keep_files_inside();
            Dfile f = dos_open(testing_support::put_name(file.path()), 2);  // to read and write
            ASSERT_GT(f, 0);
            zo_goclock();
            std::int64_t ahead = 0;
            m.pc.observe_clock([&](std::int64_t when) { ahead = when; });
            std::int32_t first = zo_getclock();
            EXPECT_EQ(zo_getclock(), first + 1);
            ASSERT_EQ(m.time.sleeps(), 0) << "a busy poll runs ahead without sleeping";
            ASSERT_LT(m.time.peek(), ahead);
            m.pc.observe_clock(nullptr);
            c.act(m, f);
            bool host_sleeps = files_inside ? c.host_sleeps_with_files_inside : c.host_sleeps;
            EXPECT_EQ(m.time.sleeps(), host_sleeps ? 1 : 0);
            if (host_sleeps) {
                EXPECT_GE(m.time.peek(), ahead) << "the host slept to the machine's time";
            }
            dos_close(f);
        }
    }
}

// Timer, tick count and retrace are all read from the machine's time: when it has run ahead, a
// reading of the timer straight after a clock reading agrees with it, and a retrace wait ends
// in a retrace of the machine's time, not the host's.
TEST(MachineTime, EveryDeviceReadsTheSameTime)
{
    HostLikeMachine m(0, 1);
    zo_goclock();
    std::int32_t first = zo_getclock();
    std::int32_t second = zo_getclock();
    ASSERT_EQ(second, first + 1);
    cpu_out(0x43, 0x00);
    cpu_in(0x40);
    auto high = cpu_in(0x40);
    EXPECT_EQ(static_cast<std::uint8_t>(256 - high), second % 256)
        << "the timer's count is in the unit the clock reading ran to";
    zo_wait_vblank();
    zo_wait_vblank();
    EXPECT_EQ(m.time.sleeps(), 0);
    EXPECT_LT(m.time.peek(), machine::nanos_at_cycle(machine::cycles_at(testing_support::kMorning) + 256 * 4))
        << "the host stayed behind";
}

}  // namespace
