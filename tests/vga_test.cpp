// The screen record, the colour map's starting contents, the DAC, the mode query and the
// retrace wait.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "machine/vgastatus.h"
#include "pc/getvmode.h"
#include "pc/vgavars.h"
#include "pc/waitvbl.h"
#include "test_machine.h"

namespace {

using testing_support::TestMachine;
using Rgb = std::array<int, 3>;

Rgb map_entry(int n)
{
    Far at = zo_colors + static_cast<unsigned>(3 * n);
    return {far_read8(at), far_read8(at + 1), far_read8(at + 2)};
}

Rgb dac_entry(TestMachine& m, int n)
{
    const auto& colors = m.pc.dac().colors();
    auto i = static_cast<std::size_t>(3 * n);
    return {colors[i], colors[i + 1], colors[i + 2]};
}

// One hue ring walked leg by leg: each leg starts at a corner of the colour cube between the
// two levels and moves one component by 12 a step toward the next corner.
std::vector<Rgb> ring(int high, int low, bool last_step_first)
{
    struct Leg {
        Rgb corner;
        int component;
        int step;
    };
    const int H = high, L = low;
    const Leg legs[] = {
        // clang-format off
        {{H, L, L}, 1, +12},  // green rises
        {{H, H, L}, 0, -12},  // red falls
        {{L, H, L}, 2, +12},  // blue rises
        {{L, H, H}, 1, -12},  // green falls
        {{L, L, H}, 0, +12},  // red rises
        {{H, L, H}, 2, -12},  // blue falls
        // clang-format on
    };
    std::vector<Rgb> walk;
    for (const Leg& leg : legs) {
        Rgb c = leg.corner;
        for (int v = L; v < H; v += 12) {
            walk.push_back(c);
            c[static_cast<std::size_t>(leg.component)] += leg.step;
        }
    }
    if (last_step_first)
        std::rotate(walk.rbegin(), walk.rbegin() + 1, walk.rend());
    return walk;
}

TEST(VgaTest, ScreenDescribesTheMode13hPicture)
{
    TestMachine m;
    EXPECT_EQ(zo_screen.x, 0);
    EXPECT_EQ(zo_screen.y, 0);
    EXPECT_EQ(zo_screen.w, 320);
    EXPECT_EQ(zo_screen.h, 200);
    EXPECT_EQ(zo_screen.bpr, 320);
    EXPECT_EQ(zo_screen.p, Far(0xA000, 0x0000));
    EXPECT_EQ(zo_screen.cmap, zo_colors);
    EXPECT_EQ(zo_screen.psize, 64000);
    EXPECT_EQ(zo_screen.bpr * zo_screen.h, zo_screen.psize);
    EXPECT_EQ(zo_screen.reserved, 0);
}

// The map begins with 32 even greys and then walks hue rings; two rings are checked whole
// against a walk worked out here, the rest by the hand-picked entries below.
TEST(VgaTest, ColourMapStartsWithGreysThenHueRings)
{
    TestMachine m;
    auto all = m.pc.memory().all();
    std::vector<std::uint8_t> before(all.begin(), all.end());
    zo_init_colors();
    for (int n = 0; n < 32; ++n) {
        // n * 63 / 31 to the nearest integer; no entry falls half-way.
        int grey = static_cast<int>(n * 63.0 / 31.0 + 0.5);
        EXPECT_EQ(map_entry(n), (Rgb{grey, grey, grey})) << "entry " << n;
    }
    struct RingCase {
        int first_entry, high, low;
        bool last_step_first;
    };
    for (RingCase c : {RingCase{32, 63, 51, false}, RingCase{92, 63, 3, true}}) {
        std::vector<Rgb> walk = ring(c.high, c.low, c.last_step_first);
        for (std::size_t i = 0; i < walk.size(); ++i)
            EXPECT_EQ(map_entry(c.first_entry + static_cast<int>(i)), walk[i])
                << "entry " << c.first_entry + static_cast<int>(i);
    }

    // Nothing outside the map's 768 bytes was written.
    std::uint32_t first = zo_colors.linear();
    for (std::uint32_t a = 0; a < before.size(); ++a) {
        if (a < first || a >= first + ZO_COLORS_SIZE) {
            ASSERT_EQ(all[a], before[a]) << "address " << a;
        }
    }
}

struct EntryCase {
    int entry;
    Rgb rgb;
};

TEST(VgaTest, ColourMapExamples)
{
    TestMachine m;
    zo_init_colors();
    const EntryCase cases[] = {
        // clang-format off
        {0, {0, 0, 0}},       {15, {30, 30, 30}},   {16, {33, 33, 33}},  {31, {63, 63, 63}},
        {32, {63, 51, 51}},   {38, {63, 39, 39}},   {39, {63, 51, 39}},  {40, {63, 63, 39}},
        {41, {51, 63, 39}},   {92, {63, 3, 15}},    {93, {63, 3, 3}},    {121, {63, 3, 27}},
        {122, {51, 3, 15}},   {176, {15, 3, 3}},    {241, {39, 27, 39}}, {242, {3, 3, 3}},
        {247, {63, 63, 63}},  {248, {63, 22, 3}},   {251, {0, 0, 0}},    {255, {63, 0, 0}},
        // clang-format on
    };
    for (const EntryCase& c : cases)
        EXPECT_EQ(map_entry(c.entry), c.rgb) << "entry " << c.entry;
}

// The VGA BIOS's mode 13h palette: the sixteen text colours, sixteen greys, nine blocks of 24
// hues, then black.
TEST(VgaTest, DacHoldsTheBiosPaletteAtPowerOn)
{
    TestMachine m;
    const EntryCase text_and_grey[] = {
        // clang-format off
        {0, {0, 0, 0}},     {1, {0, 0, 42}},    {6, {42, 21, 0}},   {7, {42, 42, 42}},  {8, {21, 21, 21}},
        {9, {21, 21, 63}},  {14, {63, 63, 21}}, {15, {63, 63, 63}}, {16, {0, 0, 0}},    {17, {5, 5, 5}},
        {23, {24, 24, 24}}, {28, {45, 45, 45}}, {30, {56, 56, 56}}, {31, {63, 63, 63}},
        // clang-format on
    };
    for (const EntryCase& c : text_and_grey)
        EXPECT_EQ(dac_entry(m, c.entry), c.rgb) << "entry " << c.entry;

    // Hand-picked hues: the first block at full brightness and saturation, the last dim and pale.
    const EntryCase hues[] = {
        {32, {0, 0, 63}},  {36, {63, 0, 63}}, {40, {63, 0, 0}},   {44, {63, 63, 0}},   {48, {0, 63, 0}},
        {52, {0, 63, 63}}, {34, {31, 0, 63}}, {80, {45, 45, 63}}, {228, {16, 11, 16}}, {247, {11, 12, 16}},
    };
    for (const EntryCase& c : hues)
        EXPECT_EQ(dac_entry(m, c.entry), c.rgb) << "entry " << c.entry;

    // Each block goes round the colour circle from blue through magenta, red, yellow, green and
    // cyan, four steps between corners; a step moves one component one level of the block's five.
    // The levels are read from the block's first five entries, where red climbs them, and the
    // other nineteen must follow the walk.
    const std::array<std::array<int, 3>, 7> corners = {
        {{0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 4, 4}, {0, 0, 4}}};
    for (int block = 0; block < 9; ++block) {
        int first = 32 + block * 24;
        std::array<int, 5> levels{};
        for (int i = 0; i < 5; ++i)
            levels[static_cast<std::size_t>(i)] = dac_entry(m, first + i)[0];
        for (std::size_t j = 0; j < 24; ++j) {
            const auto& from = corners[j / 4];
            const auto& to = corners[j / 4 + 1];
            int t = static_cast<int>(j % 4);
            Rgb rgb{};
            for (std::size_t c = 0; c < 3; ++c) {
                int level = from[c] + t * (to[c] - from[c]) / 4;
                rgb[c] = levels[static_cast<std::size_t>(level)];
            }
            int entry = first + static_cast<int>(j);
            EXPECT_EQ(dac_entry(m, entry), rgb) << "entry " << entry;
        }
    }
    for (int entry = 248; entry < 256; ++entry)
        EXPECT_EQ(dac_entry(m, entry), (Rgb{0, 0, 0})) << "entry " << entry;
}

TEST(VgaTest, DacKeepsSixBitsAndMovesOnAfterBlue)
{
    TestMachine m;
    Rgb untouched = dac_entry(m, 7);
    cpu_out(0x3C8, 7);
    cpu_out(0x3C9, 0xFF);
    cpu_out(0x3C9, 0x40);
    EXPECT_EQ(dac_entry(m, 7), untouched) << "a colour changes only once its blue arrives";
    cpu_out(0x3C9, 0x7F);
    cpu_out(0x3C9, 0x01);
    cpu_out(0x3C9, 0x02);
    cpu_out(0x3C9, 0xC3);
    EXPECT_EQ(dac_entry(m, 7), (Rgb{63, 0, 63}));
    EXPECT_EQ(dac_entry(m, 8), (Rgb{1, 2, 3}));

    // The index wraps from the last register to the first.
    cpu_out(0x3C8, 255);
    for (int v : {10, 11, 12, 20, 21, 22})
        cpu_out(0x3C9, static_cast<std::uint8_t>(v));
    EXPECT_EQ(dac_entry(m, 255), (Rgb{10, 11, 12}));
    EXPECT_EQ(dac_entry(m, 0), (Rgb{20, 21, 22}));
}

TEST(VgaTest, ModeQueryFollowsTheMonitor)
{
    {
        TestMachine m(true);
        EXPECT_EQ(dos_get_vmode(), 0x13);
    }
    {
        TestMachine m(false);
        EXPECT_EQ(dos_get_vmode(), 0x03);
    }
}

// The first nanosecond of the next retrace at or after `nanos`.
std::int64_t retrace_start(std::int64_t nanos)
{
    if (machine::in_retrace(nanos))
        nanos = machine::next_status_change(nanos);
    return machine::next_status_change(nanos);
}

struct WaitCase {
    const char* name;
    std::int64_t from_retrace_start;  // where the wait begins, from the start of a retrace
    bool returns_at_once;
};

TEST(VgaTest, WaitEndsInsideARetrace)
{
    const std::int64_t start = retrace_start(testing_support::kMorning);
    const std::int64_t retrace_length = machine::next_status_change(start) - start;
    const std::int64_t refresh = retrace_start(start) - start;
    const WaitCase cases[] = {
        // clang-format off
        {"on a retrace's first nanosecond", 0, true},
        {"inside a retrace", 30'000, true},
        {"on a retrace's last nanosecond", retrace_length - 1, true},
        {"just after a retrace", retrace_length, false},
        {"half-way through the picture", refresh / 2, false},
        {"just before a retrace", refresh - 1, false},
        // clang-format on
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        m.time.set(start + c.from_retrace_start);
        std::int64_t began = m.time.now();
        ASSERT_EQ(machine::in_retrace(began), c.returns_at_once);
        zo_wait_vblank();
        std::int64_t ended = m.time.now();
        EXPECT_TRUE(machine::in_retrace(ended));
        if (c.returns_at_once)
            EXPECT_EQ(ended, began);
        else
            EXPECT_EQ(machine::status_phase(ended), machine::status_phase(began) + 1) << "the next retrace";
    }
}

// Kept on purpose: a second poll in the same retrace sleeps to the retrace's end, as the
// machine idles whenever a poll could not have seen a change, so a second wait straight after
// the first ends in the next refresh's retrace, whether the first waited or not.
TEST(VgaTest, ASecondWaitInTheSameRetraceWaitsForTheNext)
{
    const std::int64_t start = retrace_start(testing_support::kMorning);
    const struct {
        const char* name;
        std::int64_t at;
    } cases[] = {
        {"the first wait returned at once", start + 1000},
        {"the first wait slept into the retrace", start - 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        m.time.set(c.at);
        zo_wait_vblank();
        std::int64_t first = m.time.now();
        ASSERT_TRUE(machine::in_retrace(first));
        zo_wait_vblank();
        std::int64_t second = m.time.now();
        EXPECT_TRUE(machine::in_retrace(second));
        EXPECT_EQ(machine::status_phase(second), machine::status_phase(first) + 2);
        EXPECT_EQ(second, retrace_start(first));
    }
}

}  // namespace
