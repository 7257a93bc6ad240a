// The decoders' in-place fills and moves, against memset and memmove, over every count a packet
// can carry: the bytes in the run change as the library calls would change them, and no byte
// outside it does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "fli/shortrun.h"

namespace {

constexpr std::size_t kLongestRun = 128;
constexpr std::size_t kMargin = 40;  // around the run, to see stray writes

std::vector<std::uint8_t> numbered(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

TEST(ShortRunTest, FillsEveryCountAsMemsetDoes)
{
    for (std::size_t count = 0; count <= kLongestRun; ++count) {
        for (std::size_t at = kMargin; at < kMargin + 16; ++at) {  // every alignment
            auto got = numbered(kLongestRun + 2 * kMargin), want = got;
            shortrun::fill(got.data() + at, count, 0xEE);
            std::memset(want.data() + at, 0xEE, count);
            ASSERT_EQ(got, want) << "count " << count << " at " << at;
        }
    }
}

// Source and destination in one buffer, from well apart to overlapping by all but one byte on
// either side, as a literal lying over the picture itself would be.
TEST(ShortRunTest, MovesEveryCountAsMemmoveDoes)
{
    for (std::size_t count = 0; count <= kLongestRun; ++count) {
        for (int shift = -40; shift <= 40; ++shift) {
            auto got = numbered(kLongestRun + 4 * kMargin), want = got;
            std::size_t from = 2 * kMargin;
            auto to = static_cast<std::size_t>(static_cast<int>(from) + shift);
            shortrun::move(got.data() + to, got.data() + from, count);
            std::memmove(want.data() + to, want.data() + from, count);
            ASSERT_EQ(got, want) << "count " << count << " shifted by " << shift;
        }
    }
}

}  // namespace
