// The far-pointer helpers: splitting, joining and normalising segment:offset values.
#include <array>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include <gtest/gtest.h>

#include "pc/makelong.h"
#include "pc/normptr.h"
#include "pc/ptrseg.h"
#include "test_machine.h"

// Failures name pointers as segment:offset in hex.
void PrintTo(const Far& p, std::ostream* os)
{
    // Holds four hex digits, a colon, four more and the terminating NUL: 4 + 1 + 4 + 1 = 10.
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", p.seg(), p.off());
    *os << text;
}

namespace {

// The 20-bit address a pair names, wrapping at 1 MB: FFFF:0010 gives 0xFFFF0 + 0x10 = 0x100000,
// which becomes 0. The parameters are 32 bits wide so that the sum keeps its carry until the
// modulo drops it.
std::uint32_t linear(std::uint32_t seg, std::uint32_t off) { return (seg * 16 + off) % 0x100000u; }

// One pointer and what each normaliser must return for it. `norm` names the same byte with an
// offset below 16; `enorm` does too, after an odd address is raised by one. 1234:5677 is address
// 0x179B7, so they are 179B:0007 and 179B:0008.
struct NormCase {
    const char* name;
    Far input;
    Far norm;
    Far enorm;
};

TEST(PointerTest, NormalisesTheNamedExamples)
{
    testing_support::TestMachine m;
    const NormCase cases[] = {
        // clang-format off
        {"offset above a paragraph", Far(0x1234, 0x5678), Far(0x179B, 0x0008), Far(0x179B, 0x0008)},
        {"odd address rounds up", Far(0x1234, 0x5677), Far(0x179B, 0x0007), Far(0x179B, 0x0008)},
        {"odd offset in the first paragraph", Far(0x1234, 0x0005), Far(0x1234, 0x0005), Far(0x1234, 0x0006)},
        {"odd offset that reaches the next paragraph", Far(0x1234, 0x000F), Far(0x1234, 0x000F),
         Far(0x1235, 0x0000)},
        {"already normal and even", Far(0xA000, 0x0000), Far(0xA000, 0x0000), Far(0xA000, 0x0000)},
        {"segment wraps at 64K paragraphs", Far(0xFFFF, 0x0010), Far(0x0000, 0x0000), Far(0x0000, 0x0000)},
        {"the last byte of memory rounds up to the first", Far(0xFFFF, 0x000F), Far(0xFFFF, 0x000F),
         Far(0x0000, 0x0000)},
        {"largest offset", Far(0x0000, 0xFFFF), Far(0x0FFF, 0x000F), Far(0x1000, 0x0000)},
        // clang-format on
    };
    for (const NormCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares segment and offset themselves, not just the address, so a result that names the
        // right byte through another pair still fails.
        EXPECT_EQ(i86_norm_ptr(c.input), c.norm);
        EXPECT_EQ(i86_enorm_ptr(c.input), c.enorm);
    }
}

// A 32-bit value and its halves, the segment in the high word: 0x5678 and 0x1234 join to
// 0x12345678.
struct LongCase {
    const char* name;
    std::uint16_t low;
    std::uint16_t high;
    std::uint32_t joined;
};

TEST(PointerTest, SplitsAndJoinsWords)
{
    testing_support::TestMachine m;
    const LongCase cases[] = {
        // clang-format off
        {"the named example", 0x5678, 0x1234, 0x12345678u},
        {"zero", 0x0000, 0x0000, 0x00000000u},
        {"low word only", 0xFFFF, 0x0000, 0x0000FFFFu},
        {"high word only", 0x0000, 0xFFFF, 0xFFFF0000u},
        {"all ones", 0xFFFF, 0xFFFF, 0xFFFFFFFFu},
        // clang-format on
    };
    for (const LongCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(i86_make_long(c.low, c.high), c.joined);
        EXPECT_EQ(i86_ptr_offset(c.joined), c.low);
        EXPECT_EQ(i86_ptr_seg(c.joined), c.high);
        // The splitters take a plain long or a Far; both forms must give the same halves.
        Far p = Far::from_long(c.joined);
        EXPECT_EQ(i86_ptr_offset(p), c.low);
        EXPECT_EQ(i86_ptr_seg(p), c.high);
    }
}

// Every offset of a few segments, including the ones where the paragraph or the address wraps.
TEST(PointerTest, NormalisedPointersNameTheSameOrNextEvenByte)
{
    testing_support::TestMachine m;
    // From F001 the address wraps at offset 0xFFF0, from FFFF already at 0x0010; the other three
    // never reach 1 MB.
    constexpr std::array<std::uint16_t, 5> kSegments = {0x0000, 0x1234, 0xA000, 0xF001, 0xFFFF};
    for (std::uint16_t seg : kSegments) {
        // The counter is wider than an offset: a 16-bit one would go from 0xFFFF back to 0 and the
        // loop would not end.
        for (std::uint32_t off = 0; off <= 0xFFFF; ++off) {
            Far p(seg, static_cast<std::uint16_t>(off));
            std::uint32_t address = linear(seg, off);
            Far n = i86_norm_ptr(p);
            Far e = i86_enorm_ptr(p);
            // ASSERT stops the test at the first bad pointer, so one mistake doesn't print
            // thousands of failures. The message shows segment and offset in decimal, 0x1234 as
            // 4660.
            ASSERT_LT(n.off(), 16) << seg << ":" << off;
            ASSERT_EQ(linear(n.seg(), n.off()), address) << seg << ":" << off;
            ASSERT_LT(e.off(), 16) << seg << ":" << off;
            // Adding the lowest bit raises odd addresses only; the last byte, 0xFFFFF, becomes
            // 0x100000 and wraps to 0.
            ASSERT_EQ(linear(e.seg(), e.off()), (address + (address & 1)) % 0x100000u) << seg << ":" << off;
        }
    }
}

// A sum that reaches past the segment's end, as a piece of 48K from a high offset does, still
// names the right byte.
TEST(PointerTest, NormalisedSumsNameTheByteThatFar)
{
    testing_support::TestMachine m;
    constexpr std::array<std::uint16_t, 3> kSegments = {0x0000, 0x1234, 0xFFFF};
    // Counts on both sides of a paragraph, then 48K, and two that don't fit in 16 bits, so a count
    // cut to a word would show.
    constexpr std::array<std::uint32_t, 7> kBytes = {0, 1, 15, 16, 49152, 65536, 100000};
    for (std::uint16_t seg : kSegments) {
        for (std::uint32_t off = 0; off <= 0xFFFF; ++off) {
            for (std::uint32_t bytes : kBytes) {
                Far sum = i86_norm_add(Far(seg, static_cast<std::uint16_t>(off)), bytes);
                ASSERT_LT(sum.off(), 16) << seg << ":" << off << " + " << bytes;
                ASSERT_EQ(linear(sum.seg(), sum.off()), (linear(seg, off) + bytes) % 0x100000u)
                    << seg << ":" << off << " + " << bytes;
            }
        }
    }
}

}  // namespace
