// i86_wcopy and i86_wzero: the word-block moves behind CHUNK_COPY and CHUNK_BLACK.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fli/copyword.h"
#include "fli/zeroword.h"
#include "machine/memory.h"
#include "test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::TestMachine;

constexpr Far kSource{0x2000, 0};
constexpr std::uint8_t kBefore = 0xEE;

Bytes memory_now(TestMachine& m) { return {m.pc.memory().all().begin(), m.pc.memory().all().end()}; }

// Every byte of PC memory keeps its value except the `count` bytes from linear address `first`
// (wrapping at 1 MiB), which must hold `expected`.
void expect_only(const Bytes& before, TestMachine& m, std::uint32_t first, const Bytes& expected)
{
    auto after = m.pc.memory().all();
    Bytes wanted = before;
    for (std::size_t i = 0; i < expected.size(); ++i)
        wanted[(first + i) % machine::kMemorySize] = expected[i];
    for (std::size_t i = 0; i < wanted.size(); ++i)
        ASSERT_EQ(after[i], wanted[i]) << "linear address " << std::hex << i;
}

// A recognisable pattern that holds no EEh and no 00h.
Bytes pattern(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(1 + (i * 7 + i / 251) % 200);
    return bytes;
}

TEST(WordOpsTest, CountOfZeroChangesNothing)
{
    TestMachine m;
    far_fill(machine::kVideo, machine::kVideoSize, kBefore);
    far_write(kSource, pattern(64));
    Bytes before = memory_now(m);
    i86_wzero(machine::kVideo, 0);
    i86_wcopy(kSource, machine::kVideo, 0);
    expect_only(before, m, 0, {});
}

TEST(WordOpsTest, BlackClearsExactlyThePicture)
{
    TestMachine m;
    far_fill(machine::kVideo, machine::kVideoSize, kBefore);
    Bytes before = memory_now(m);
    i86_wzero(machine::kVideo, 32000);
    expect_only(before, m, machine::kVideoStart, Bytes(machine::kPictureSize, 0x00));
}

TEST(WordOpsTest, CopyPutsBodyByteIIntoPixelI)
{
    TestMachine m;
    far_fill(machine::kVideo, machine::kVideoSize, kBefore);
    Bytes body = pattern(machine::kPictureSize);
    far_write(kSource, body);
    Bytes before = memory_now(m);
    i86_wcopy(kSource, machine::kVideo, 32000);
    expect_only(before, m, machine::kVideoStart, body);
    EXPECT_EQ(m.pc.memory().picture()[0], body[0]);
    EXPECT_EQ(m.pc.memory().picture()[320 * 199 + 319], body[63999]);
}

// Every count up to 40 words, at an odd offset: exactly 2 x count bytes change.
TEST(WordOpsTest, SmallCountsMoveTwiceTheirCountInBytes)
{
    const Far dest{0x3000, 0x0101};
    for (std::uint16_t count = 0; count <= 40; ++count) {
        SCOPED_TRACE(count);
        {
            TestMachine m;
            far_fill(Far{0x3000, 0}, 0x400, kBefore);
            Bytes before = memory_now(m);
            i86_wzero(dest, count);
            expect_only(before, m, dest.linear(), Bytes(2u * count, 0x00));
        }
        {
            TestMachine m;
            far_fill(Far{0x3000, 0}, 0x400, kBefore);
            Bytes source = pattern(100);
            far_write(kSource + 3, source);
            Bytes before = memory_now(m);
            i86_wcopy(kSource + 3, dest, count);
            expect_only(before, m, dest.linear(), Bytes(source.begin(), source.begin() + 2 * count));
        }
    }
}

// Only the offsets advance, so a block that reaches its segment's end goes on at the segment's
// start, as REP STOSW and REP MOVSW do; the next segment up is not touched.
TEST(WordOpsTest, BlocksWrapInsideTheirSegment)
{
    {
        TestMachine m;
        far_fill(Far{0x3000, 0}, 0x10000, kBefore);
        far_fill(Far{0x4000, 0}, 0x10, kBefore);
        Bytes before = memory_now(m);
        i86_wzero(Far{0x3000, 0xFFFE}, 3);
        Bytes wanted = before;
        for (std::uint32_t at : {0x3FFFEu, 0x3FFFFu, 0x30000u, 0x30001u, 0x30002u, 0x30003u})
            wanted[at] = 0x00;
        ASSERT_EQ(memory_now(m), wanted);
    }
    {
        TestMachine m;
        far_write(Far{0x2000, 0xFFFC}, Bytes{1, 2, 3, 4});
        far_write(Far{0x2000, 0x0000}, Bytes{5, 6});
        far_write(Far{0x3000, 0}, Bytes{9, 9});  // what lies beyond 2000:FFFF, never the source
        Bytes before = memory_now(m);
        i86_wcopy(Far{0x2000, 0xFFFC}, Far{0x5000, 0xFFFE}, 3);
        Bytes wanted = before;
        wanted[0x5FFFE] = 1;
        wanted[0x5FFFF] = 2;
        wanted[0x50000] = 3;
        wanted[0x50001] = 4;
        wanted[0x50002] = 5;
        wanted[0x50003] = 6;
        ASSERT_EQ(memory_now(m), wanted);
    }
}

// Lowest address first: a block moved down over itself comes out whole.
TEST(WordOpsTest, CopyDownOverItselfMovesTheWholeBlock)
{
    TestMachine m;
    Bytes source = pattern(20);
    far_write(kSource + 4, source);
    i86_wcopy(kSource + 4, kSource, 10);
    Bytes got(20);
    far_read(kSource, got);
    EXPECT_EQ(got, source);
}

}  // namespace
