// The frame clock on the simulated timer: tick count and latched counter, in 1/256 of a tick.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "machine/machine.h"
#include "pc/clock.h"
#include "test_machine.h"

namespace {

using testing_support::TestMachine;

// The BIOS's facts, written out rather than taken from the machine, which they check.
constexpr std::int64_t kCyclesPerTick = 65'536;
constexpr std::int64_t kTicksPerDay = 1'573'040;
constexpr std::int64_t kCyclesPerDay = kTicksPerDay * kCyclesPerTick;

// A tick a little after the test machine's morning start.
const std::int64_t kTick = machine::cycles_at(testing_support::kMorning) / kCyclesPerTick + 100;

// Puts simulated time on the first nanosecond of `cycles` into tick `tick`; the counter then
// reads 65,536 - cycles (0000h at the tick's start).
void place(TestMachine& m, std::int64_t tick, std::int64_t cycles)
{
    m.time.set(machine::nanos_at_cycle(tick * kCyclesPerTick + cycles));
}

struct FractionCase {
    const char* name;
    std::int64_t cycles_into_tick;
    std::int32_t fraction;
};

TEST(ClockTest, ReadsTheTickAndThePartOfItGone)
{
    const FractionCase cases[] = {
        // clang-format off
        {"latched 0000h, the tick's start", 0, 0},
        {"latched 8000h, half-way", 0x8000, 128},
        {"latched FF80h, just begun", 0x10000 - 0xFF80, 1},
        {"latched 0080h, near the end", 0x10000 - 0x0080, 0},
        {"latched FF00h, the last count that reads 1", 0x10000 - 0xFF00, 1},
        {"latched FEFFh, the first that reads 2", 0x10000 - 0xFEFF, 2},
        {"latched 0100h, the last that reads 255", 0x10000 - 0x0100, 255},
        {"latched 00FFh, the first that reads 0 again", 0x10000 - 0x00FF, 0},
        {"latched 0001h, the tick's last cycle", 0x10000 - 0x0001, 0},
        // clang-format on
    };
    for (const FractionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        zo_goclock();
        place(m, kTick, c.cycles_into_tick);
        EXPECT_EQ(m.pc.timer().count_at(static_cast<std::uint64_t>(machine::cycles_at(m.time.now()))),
                  static_cast<std::uint16_t>((0x10000 - c.cycles_into_tick) & 0xFFFF));
        EXPECT_EQ(zo_getclock(), kTick * 256 + c.fraction);
    }
}

// Every cycle of one tick. Readings on one machine must fall in different clock units, or the
// machine would idle to the next unit; cycles 256 apart always do, so each machine takes one
// position within the unit.
TEST(ClockTest, FractionRunsThroughEveryCycleOfATick)
{
    for (std::int64_t within = 0; within < 256; ++within) {
        TestMachine m;
        zo_goclock();
        for (std::int64_t cycles = within; cycles < kCyclesPerTick; cycles += 256) {
            place(m, kTick, cycles);
            // The fraction steps up one cycle after each multiple of 256; the last 255 cycles
            // read 0, as the high byte of the count has run out before the tick ends.
            std::int32_t fraction = 0;
            if (cycles > 0 && cycles <= kCyclesPerTick - 256)
                fraction = static_cast<std::int32_t>((cycles + 255) / 256);
            ASSERT_EQ(zo_getclock(), kTick * 256 + fraction) << "cycle " << cycles;
        }
    }
}

TEST(ClockTest, FallsBackToZeroAtMidnight)
{
    TestMachine m(true, machine::nanos_at_cycle(kCyclesPerDay - 0x8000));
    zo_goclock();
    std::int32_t before = zo_getclock();
    EXPECT_EQ(before, (kTicksPerDay - 1) * 256 + 128);
    EXPECT_GT(before, 402'000'000);
    m.time.set(machine::nanos_at_cycle(kCyclesPerDay + 0x8000));
    EXPECT_EQ(zo_getclock(), 128);
}

TEST(ClockTest, GoclockSetsTheRateGeneratorAtTheStandardTick)
{
    TestMachine m;
    // Something else left channel 0 in another mode at another rate.
    cpu_out(0x43, 0x36);
    cpu_out(0x40, 0x34);
    cpu_out(0x40, 0x12);
    ASSERT_EQ(m.pc.timer().mode(), 3);
    ASSERT_EQ(m.pc.timer().reload(), 0x1234u);
    zo_goclock();
    EXPECT_EQ(m.pc.timer().mode(), 2);
    EXPECT_EQ(m.pc.timer().reload(), 65536u);
}

struct IdleCase {
    const char* name;
    std::int64_t cycles_into_tick;
    std::int32_t first;
    std::int32_t second;
};

// Kept on purpose: a reading that comes before the clock can have moved sleeps the simulated
// time to the next change, so a busy loop costs nothing and always gets somewhere. Two
// readings in a row therefore differ by one unit, except after the last 255 cycles of a tick,
// where the next change is the next tick's first step.
TEST(ClockTest, ASecondReadingInTheSameUnitWaitsForTheNext)
{
    const IdleCase cases[] = {
        // clang-format off
        {"at the tick's start", 0, 0, 1},
        {"on the first cycle of a unit", 257, 2, 3},
        {"on the last cycle of a unit", 512, 2, 3},
        {"in the tick's last 255 cycles", kCyclesPerTick - 100, 0, 256 + 1},
        // clang-format on
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        zo_goclock();
        place(m, kTick, c.cycles_into_tick);
        std::int64_t started = m.time.now();
        EXPECT_EQ(zo_getclock(), kTick * 256 + c.first);
        EXPECT_EQ(m.time.now(), started) << "the first reading answers at once";
        EXPECT_EQ(zo_getclock(), kTick * 256 + c.second);
        // It woke on the cycle where the answer changed, one past a multiple of 256.
        std::int64_t cycles = machine::cycles_at(m.time.now());
        EXPECT_EQ(cycles % 256, 1);
        EXPECT_EQ(m.time.now(), machine::nanos_at_cycle(cycles));
    }
}

// The conversions between the time base's nanoseconds and the timer's cycles, against the same
// arithmetic done in 128 bits: exact wherever a day's or a century's product leaves 64 bits.
TEST(ClockTest, ConvertsNanosecondsAndCyclesExactly)
{
    constexpr std::int64_t kHz = 1'193'182;
    constexpr std::int64_t kSecond = 1'000'000'000;
    const auto cycles_at = [](std::int64_t nanos) {
        return static_cast<std::int64_t>(__int128{nanos} * kHz / kSecond);
    };
    const auto nanos_at_cycle = [](std::int64_t cycles) {
        return static_cast<std::int64_t>((__int128{cycles} * kSecond + kHz - 1) / kHz);
    };
    constexpr std::int64_t kDay = 86'400 * kSecond;
    std::vector<std::int64_t> times = {0,
                                       1,
                                       837,
                                       838,
                                       839,
                                       kSecond - 1,
                                       kSecond,
                                       kSecond + 1,
                                       kDay - 1,
                                       kDay,
                                       testing_support::kMorning,
                                       100 * 365 * kDay};
    std::mt19937_64 random(7);
    for (int i = 0; i < 10'000; ++i)
        times.push_back(static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(3 * kDay)));
    for (std::int64_t t : times) {
        SCOPED_TRACE(t);
        std::int64_t cycles = cycles_at(t);
        EXPECT_EQ(machine::cycles_at(t), cycles);
        EXPECT_EQ(machine::nanos_at_cycle(cycles), nanos_at_cycle(cycles));
        EXPECT_EQ(machine::nanos_at_cycle(cycles + 1), nanos_at_cycle(cycles + 1));
    }
}

}  // namespace
