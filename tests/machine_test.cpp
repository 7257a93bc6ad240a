// What the stand-in PC does beyond the services the platform layer's tests reach: its heap,
// when the monitor is shown a snapshot, the PC stack for records, and the command line.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/startup.h"
#include "machine/memory.h"
#include "pc/clock.h"
#include "pc/sysint.h"
#include "test_machine.h"

namespace {

using testing_support::TestMachine;

// A paragraph is 16 bytes, the unit in which DOS counts memory and segments step.
constexpr std::uint32_t kHeapParagraphs = machine::kHeapEndSegment - machine::kHeapFirstSegment;
// 65,535 bytes, the most one block may hold, in whole paragraphs.
constexpr std::uint16_t kLargestBlock = 4096;

// Either segment is set and the other two stay 0, or it is empty and they hold DOS's error code
// and the largest free block in paragraphs.
struct Allocation {
    std::optional<std::uint16_t> segment;
    std::uint16_t error = 0;
    std::uint16_t largest = 0;
};

// Asks through DOS function 0x48, whose number goes in AH and size in BX. Carry set means refusal,
// and only then do AX and BX hold the error and the largest size; otherwise AX is the new block's
// segment.
Allocation allocate(std::uint16_t paragraphs)
{
    Regs r{};
    r.ax = 0x4800;
    r.bx = paragraphs;
    if ((i86_sysint(0x21, &r, &r) & CARRY_FLAG) != 0)
        return {std::nullopt, r.ax, r.bx};
    return {r.ax};
}

// DOS function 0x49 takes the block's segment in ES; a clear carry flag means it was released.
bool release(std::uint16_t segment)
{
    Regs r{};
    r.ax = 0x4900;
    r.es = segment;
    return (i86_sysint(0x21, &r, &r) & CARRY_FLAG) == 0;
}

TEST(HeapTest, HandsOutDisjointBlocksOfUpTo65535Bytes)
{
    // allocate and release name no machine: they reach it through i86_sysint, so this object has
    // to be alive while they run.
    TestMachine m;
    std::vector<std::uint16_t> blocks;
    for (int i = 0; i < 3; ++i) {
        Allocation a = allocate(kLargestBlock);
        ASSERT_TRUE(a.segment);
        blocks.push_back(*a.segment);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_GE(blocks[i], machine::kHeapFirstSegment);
        EXPECT_LE(blocks[i] + kLargestBlock, machine::kHeapEndSegment);
        // Blocks may come in either order of address, so one must end at or before the other's
        // start.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_TRUE(blocks[i] >= blocks[j] + kLargestBlock || blocks[j] >= blocks[i] + kLargestBlock);
    }

    // A released block's room is handed out again, to a request that fits.
    EXPECT_TRUE(release(blocks[1]));
    EXPECT_FALSE(release(blocks[1])) << "a block is released once";
    Allocation again = allocate(100);
    ASSERT_TRUE(again.segment);
    EXPECT_EQ(*again.segment, blocks[1]);
    EXPECT_FALSE(release(0x1234)) << "a segment that no block starts at";
}

TEST(HeapTest, FailsWhenExhaustedAndNamesTheLargestFreeBlock)
{
    TestMachine m;
    std::uint32_t whole_blocks = kHeapParagraphs / kLargestBlock;
    for (std::uint32_t i = 0; i < whole_blocks; ++i)
        ASSERT_TRUE(allocate(kLargestBlock).segment) << "block " << i;
    // Once the whole blocks are handed out, this remainder is the only room left, so it must be
    // exactly what a refusal reports.
    auto rest = static_cast<std::uint16_t>(kHeapParagraphs % kLargestBlock);

    Allocation refused = allocate(kLargestBlock);
    EXPECT_FALSE(refused.segment);
    EXPECT_EQ(refused.error, 8) << "insufficient memory";
    EXPECT_EQ(refused.largest, rest);

    EXPECT_TRUE(allocate(rest).segment);
    // With the remainder taken too, even one paragraph is refused and the largest free block is 0.
    Allocation none = allocate(1);
    EXPECT_FALSE(none.segment);
    EXPECT_EQ(none.largest, 0);
}

// A zero-byte request still gets a block of its own: handing out a segment that another block
// starts at would let two owners release each other's memory.
TEST(HeapTest, AnEmptyRequestGetsABlockOfItsOwn)
{
    TestMachine m;
    Allocation live = allocate(10);
    Allocation empty = allocate(0);
    Allocation second_empty = allocate(0);
    ASSERT_TRUE(live.segment && empty.segment && second_empty.segment);
    EXPECT_NE(*empty.segment, *live.segment);
    EXPECT_NE(*empty.segment, *second_empty.segment);
    EXPECT_TRUE(release(*empty.segment));
    Allocation next = allocate(5);
    ASSERT_TRUE(next.segment);
    // The new block may lie on either side of the live one, but its 5 paragraphs must not overlap
    // the live block's 10.
    EXPECT_TRUE(*next.segment >= *live.segment + 10 || *next.segment + 5 <= *live.segment)
        << "the live block keeps its room";
    EXPECT_TRUE(release(*live.segment));
    EXPECT_TRUE(release(*second_empty.segment));
}

// Tries both sides of the limit: 101 paragraphs are refused with 100 named as the largest, then
// exactly 100 fit at the heap's first segment.
TEST(HeapTest, LimitShrinksTheHeap)
{
    TestMachine m;
    m.pc.heap().limit(100);
    Allocation refused = allocate(101);
    EXPECT_FALSE(refused.segment);
    EXPECT_EQ(refused.largest, 100);
    Allocation fits = allocate(100);
    ASSERT_TRUE(fits.segment);
    EXPECT_EQ(*fits.segment, machine::kHeapFirstSegment);
}

struct FailFromCase {
    const char* name;
    // Counts requests from 1, so 3 grants the first two and refuses the third and those after it.
    int fail_from;
    std::vector<bool> granted;  // the answers to successive one-paragraph requests
};

TEST(HeapTest, FailFromMakesEveryLaterAllocationFail)
{
    const FailFromCase cases[] = {
        {"from the next one", 1, {false, false, false}},
        {"from the third one", 3, {true, true, false, false}},
    };
    for (const FailFromCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so that neither the heap's count of requests nor its blocks
        // carry over.
        TestMachine m;
        m.pc.heap().fail_from(c.fail_from);
        for (std::size_t i = 0; i < c.granted.size(); ++i)
            EXPECT_EQ(allocate(1).segment.has_value(), c.granted[i]) << "request " << i + 1;
    }
}

using Change = void (*)(TestMachine&);

struct SnapshotCase {
    const char* name;
    Change change;
    bool shown;
};

// Selects colour 40 through the DAC's write index port, then sends components to its data port.
// Three make a whole colour, red, green and blue; with two the colour is still incomplete.
void write_dac(std::initializer_list<int> values)
{
    cpu_out(0x3C8, 40);
    for (int v : values)
        cpu_out(0x3C9, static_cast<std::uint8_t>(v));
}

// The monitor is shown a snapshot at a poll of the clock or the status port, and only when the
// picture or the colours have changed since the last one.
TEST(SnapshotTest, TakenAtAClockPollWhenSomethingChanged)
{
    // Video memory starts at linear 0xA0000, and offset 63999 is the last of its 320 by 200
    // pixels. 0x9FFF:0xF is linear 0x9FFFF, one byte below: writing it alone touches no pixel,
    // while a fill of two bytes from there reaches pixel 0.
    const SnapshotCase cases[] = {
        // clang-format off
        {"nothing changed since power-on", [](TestMachine&) {}, false},
        {"a pixel written", [](TestMachine&) { far_write8(Far(0xA000, 0), 9); }, true},
        {"the picture's last pixel filled", [](TestMachine&) { far_fill(Far(0xA000, 63999), 1, 9); }, true},
        {"memory just below video written", [](TestMachine&) { far_write8(Far(0x9FFF, 0xF), 9); }, false},
        {"a fill from below into video", [](TestMachine&) { far_fill(Far(0x9FFF, 0xF), 2, 9); }, true},
        {"a colour written whole", [](TestMachine&) { write_dac({1, 2, 3}); }, true},
        {"a colour with its blue still to come", [](TestMachine&) { write_dac({1, 2}); }, false},
        {"the timer read", [](TestMachine&) { cpu_in(0x40); }, false},
        // clang-format on
    };
    for (const SnapshotCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        c.change(m);
        EXPECT_EQ(m.monitor.shown(), 0u) << "changes alone show nothing";
        zo_getclock();
        EXPECT_EQ(m.monitor.shown(), c.shown ? 1u : 0u);
        // The second poll must leave the count alone: a snapshot uses up the change that caused
        // it.
        zo_getclock();
        EXPECT_EQ(m.monitor.shown(), c.shown ? 1u : 0u) << "nothing changed since";
    }
}

using Poll = void (*)();

struct PollCase {
    const char* name;
    Poll poll;
    bool snapshots;
};

// The function number is in the high byte of ax; the registers that come back are dropped, as only
// the side effect on the monitor matters.
void interrupt(std::uint16_t number, std::uint16_t ax)
{
    Regs r{};
    r.ax = ax;
    i86_sysint(number, &r, &r);
}

TEST(SnapshotTest, OnlyTheClockAndTheStatusPortTakeThem)
{
    const PollCase cases[] = {
        // clang-format off
        {"the time of day", [] { interrupt(0x1A, 0x0000); }, true},
        {"the status port", [] { cpu_in(0x3DA); }, true},
        {"the timer's count", [] { cpu_in(0x40); }, false},
        {"the DAC's data port", [] { cpu_in(0x3C9); }, false},
        {"the mode query", [] { interrupt(0x10, 0x0F00); }, false},
        {"an unknown time function", [] { interrupt(0x1A, 0x0100); }, false},
        {"a DOS call", [] { interrupt(0x21, 0x4800); }, false},
        // clang-format on
    };
    for (const PollCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        // Picture and colours are both changed before the poll, so whether a snapshot appears
        // depends on the kind of poll alone.
        far_write8(Far(0xA000, 321), 7);
        write_dac({4, 5, 6});
        c.poll();
        ASSERT_EQ(m.monitor.shown(), c.snapshots ? 1u : 0u);
        if (!c.snapshots)
            continue;
        const machine::Snapshot& shot = m.monitor.snapshots().back();
        EXPECT_EQ(shot.pixels[321], 7);
        // The DAC's bytes lie three to a colour, so colour 40 takes indices 120 to 122.
        EXPECT_EQ(shot.dac[40 * 3], 4);
        EXPECT_EQ(shot.dac[40 * 3 + 1], 5);
        EXPECT_EQ(shot.dac[40 * 3 + 2], 6);
        EXPECT_EQ(shot.dac, m.pc.dac().colors());
    }
}

// The stack grows downwards, so a record made later must end at or below the start of one still
// alive. The inner scope closes before the next record is made, which checks that records can come
// and go while the outer one stays put.
TEST(StackRecordTest, RecordsNestAndAreGivenBackInTurn)
{
    TestMachine m;
    Far outer_at;
    {
        StackRecord outer(128);
        outer_at = outer.at();
        EXPECT_EQ(outer_at.seg(), machine::kStackSegment);
        {
            StackRecord inner(5);
            EXPECT_EQ(inner.at().off() % 2, 0) << "records are word-aligned";
            // For an outer record at offset 1000, five bytes would fit from 995, but word
            // alignment moves the inner one to 994 or lower.
            EXPECT_GE(outer_at.linear(), inner.at().linear() + 5);
        }
        StackRecord next(16);
        EXPECT_GE(outer_at.linear(), next.at().linear() + 16);
    }
    // The same size lands at the same address only if all three earlier records gave back
    // everything they took, alignment bytes included.
    StackRecord again(128);
    EXPECT_EQ(again.at(), outer_at);
}

// What the program's entry saw of its command line.
struct Seen {
    // Stays at -1 if the entry is never called, which no expected count of words can equal.
    int argc = -1;
    std::vector<Far> argv;
};
// The entry receives only argc and argv, so what it saw leaves through this variable; each case
// resets it before the run.
Seen seen;

// Keeps the far pointers, not the words, which the test reads from PC memory after the run. The 7
// is there to be recognised as run_program's own result.
int record_command_line(int argc, const Far argv[])
{
    seen.argc = argc;
    seen.argv.assign(argv, argv + argc);
    return 7;
}

// Reads up to the zero byte and leaves it out, so an empty word gives an empty string.
std::string word_at(TestMachine& m, Far at)
{
    std::string word;
    for (std::uint8_t c; (c = m.pc.memory().read8(at)) != 0; at = at + 1)
        word.push_back(static_cast<char>(c));
    return word;
}

struct CommandLineCase {
    const char* name;
    std::vector<std::string> words;
    // False means that the line is too long; the entry is still called, but with the program's
    // name alone.
    bool runs;
};

// Each word lies in PC memory behind a normalised pointer, ended by a zero byte, one after
// another in the command line's region; for a line too long for that region the program runs
// with its name alone, so that it gives its usage.
TEST(StartupTest, PutsTheCommandLineInPcMemory)
{
    const std::uint32_t region = machine::kCommandLine.linear();
    // "vumo" and its zero byte take 5 bytes and the second word's zero byte 1 more, so a second
    // word of the region's size less 6 fills it exactly, and less 5 is one byte over.
    const CommandLineCase cases[] = {
        // clang-format off
        {"a program and a file", {"vumo", "/tmp/some dir/anim.fli"}, true},
        {"no words", {}, true},
        {"an empty word among others", {"vumo", "", "x"}, true},
        {"words that start past the first paragraph", {"vumo", "--an-option", "second paragraph", "x"}, true},
        {"words that fill the region exactly", {"vumo", std::string(machine::kCommandLineSize - 6, 'w')}, true},
        {"one byte too many", {"vumo", std::string(machine::kCommandLineSize - 5, 'w')}, false},
        // clang-format on
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        seen = Seen{};
        auto all = m.pc.memory().all();
        // A copy from before the run, to find any byte changed outside the words.
        std::vector<std::uint8_t> before(all.begin(), all.end());
        int status = host::run_program(m.pc, c.words, record_command_line);
        const std::vector<std::string> name_alone = {"vumo"};
        const std::vector<std::string>& words = c.runs ? c.words : name_alone;
        EXPECT_EQ(status, 7);
        ASSERT_EQ(seen.argc, static_cast<int>(words.size()));
        // The linear address where the next word must start: each word moves it on by its length
        // and its zero byte, so a gap or an overlap shows at the word after it.
        std::uint32_t next = region;
        for (std::size_t i = 0; i < words.size(); ++i) {
            Far at = seen.argv[i];
            // A normalised pointer keeps its offset below 16 and leaves the rest to the segment,
            // as linear 0x12345 is 0x1234:5.
            EXPECT_LT(at.off(), 16) << "word " << i;
            EXPECT_EQ(at.linear(), next) << "word " << i;
            EXPECT_EQ(word_at(m, at), words[i]) << "word " << i;
            next += static_cast<std::uint32_t>(words[i].size() + 1);
        }
        EXPECT_LE(next, region + machine::kCommandLineSize);
        for (std::uint32_t a = 0; a < before.size(); ++a) {
            // Everything outside the words must be as it was, the unused tail of the command
            // line's region included.
            if (a < region || a >= next) {
                ASSERT_EQ(all[a], before[a]) << "address " << a;
            }
        }
    }
}

// The program has ended, so nothing is half drawn: the picture it left is shown.
TEST(StartupTest, ShowsThePictureTheProgramEndedWith)
{
    // The entry writes a pixel but never polls the clock or the status port, so the one snapshot
    // expected must come from run_program after the entry returns.
    TestMachine m;
    auto draw = [](int, const Far*) {
        far_write8(Far(0xA000, 100), 42);
        return 0;
    };
    EXPECT_EQ(host::run_program(m.pc, {"vumo"}, draw), 0);
    ASSERT_EQ(m.monitor.shown(), 1u);
    EXPECT_EQ(m.monitor.snapshots().back().pixels[100], 42);
}

}  // namespace
