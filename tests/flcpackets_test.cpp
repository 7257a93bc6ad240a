// The extended variant's packet rules on small pictures of odd sizes: DELTA_FLC and BYTE_RUN
// decoded by width. Every expected picture is written out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "format/byterun.h"
#include "format/deltaflc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Decoded {
    bool ok;
    Bytes pixels;
};

// A 5 x 3 picture of dots (0x2E) decoded from `body`.
Decoded delta_flc(const Bytes& body, int width = 5, int height = 3)
{
    Bytes pixels(static_cast<std::size_t>(width * height), 0x2E);
    format::ClippedPicture picture(pixels, width, height);
    format::Reader in(body);
    bool ok = format::decode_delta_flc(in, picture);
    return {ok, pixels};
}

Bytes rows(std::initializer_list<const char*> lines)
{
    Bytes out;
    for (const char* line : lines)
        for (const char* c = line; *c; ++c)
            out.push_back(static_cast<std::uint8_t>(*c));
    return out;
}

TEST(DeltaFlc, EachWordAndPacketDrawsWhatItSays)
{
    struct Case {
        const char* name;
        Bytes body;
        bool ok;
        Bytes expected;
    } cases[] = {
        // clang-format off
        {"no lines", {0x00, 0x00}, true, rows({".....", ".....", "....."})},
        {"one line, no packets", {0x01, 0x00, 0x00, 0x00}, true, rows({".....", ".....", "....."})},
        // 1 line; count 1; skip 1, +2 words "ABCD"
        {"literal words", {0x01, 0x00, 0x01, 0x00, 0x01, 0x02, 'A', 'B', 'C', 'D'}, true,
         rows({".ABCD", ".....", "....."})},
        // 1 line; count 1; skip 0, -2: the word "xy" twice
        {"repeated word", {0x01, 0x00, 0x01, 0x00, 0x00, 0xFE, 'x', 'y'}, true, rows({"xyxy.", ".....", "....."})},
        // 1 line; skip 2 lines (0xFFFE = -2); count 1; skip 0, +1 word "AB"
        {"skip lines", {0x01, 0x00, 0xFE, 0xFF, 0x01, 0x00, 0x00, 0x01, 'A', 'B'}, true,
         rows({".....", ".....", "AB..."})},
        // 1 line; last pixel 'z' (0x80 'z'); then the packet count 0
        {"last pixel of an odd line", {0x01, 0x00, 'z', 0x80, 0x00, 0x00}, true, rows({"....z", ".....", "....."})},
        // 2 lines, each one packet: line 0 "AB" at 0, line 1 "CD" at 3
        {"two lines", {0x02, 0x00, 0x01, 0x00, 0x00, 0x01, 'A', 'B', 0x01, 0x00, 0x03, 0x01, 'C', 'D'}, true,
         rows({"AB...", "...CD", "....."})},
        // a packet past the right edge goes on into the next line; the next line starts at column 0
        {"runs past the edge", {0x02, 0x00, 0x01, 0x00, 0x04, 0x01, 'A', 'B', 0x01, 0x00, 0x02, 0x01, 'C', 'D'}, true,
         rows({"....A", "B.CD.", "....."})},
        // skip words and a last pixel before one count, in any order
        {"skip then last pixel", {0x01, 0x00, 0xFF, 0xFF, 'q', 0x80, 0x01, 0x00, 0x00, 0x01, 'A', 'B'}, true,
         rows({".....", "AB..q", "....."})},
        // the top bits 01 mean nothing: damage, after what the lines before drew
        {"undefined word", {0x02, 0x00, 0x01, 0x00, 0x00, 0x01, 'A', 'B', 0x00, 0x40}, false,
         rows({"AB...", ".....", "....."})},
        // the body ends inside a literal: the bytes it holds are drawn
        {"cut literal", {0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 'A', 'B', 'C'}, true, rows({"ABC..", ".....", "....."})},
        {"cut before the count", {0x01, 0x00, 0x01}, true, rows({".....", ".....", "....."})},
        // skipping past the last line ends the body, whatever follows
        {"skip past the picture", {0x01, 0x00, 0xFC, 0xFF, 0x00, 0x40}, true, rows({".....", ".....", "....."})},
        // more lines than the picture has: the ones below are not drawn
        // 4 lines: two without packets, "AB" on the last line, and "CD" on a line that is not there
        {"lines below the picture",
         {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 'A', 'B', 0x01, 0x00, 0x00, 0x01, 'C', 'D'}, true,
         rows({".....", ".....", "AB..."})},
        // nothing is written after the picture's last pixel
        {"clipped at the end", {0x01, 0x00, 0xFE, 0xFF, 0x01, 0x00, 0x03, 0x02, 'A', 'B', 'C', 'D'}, true,
         rows({".....", ".....", "...AB"})},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = delta_flc(c.body);
        EXPECT_EQ(d.ok, c.ok);
        EXPECT_EQ(d.pixels, c.expected);
    }
}

// 128 repeats of a word, the most one packet holds, on a picture wide enough for them.
TEST(DeltaFlc, TheLongestRunFillsTwoHundredAndFiftySixPixels)
{
    Decoded d = delta_flc({0x01, 0x00, 0x01, 0x00, 0x00, 0x80, 'a', 'b'}, 257, 1);
    ASSERT_TRUE(d.ok);
    for (std::size_t i = 0; i < 256; ++i)
        ASSERT_EQ(d.pixels[i], i % 2 == 0 ? 'a' : 'b') << i;
    EXPECT_EQ(d.pixels[256], '.');
}

TEST(ByteRunByWidth, LinesEndAtTheirWidthWhateverTheirCountByte)
{
    struct Case {
        const char* name;
        Bytes body;
        Bytes expected;
    } cases[] = {
        // clang-format off
        // each line: a count byte that is ignored, then packets until 5 pixels are covered
        {"runs and literals",
         {0x00, 0x03, 'a', 0xFE, 'b', 'c', 0x63, 0x05, 'd', 0xFF, 0xFB, 'e', 'f', 'g', 'h', 'i'},
         rows({"aaabc", "ddddd", "efghi"})},
        // a packet past the edge runs on; the next line still starts at its own first pixel
        {"past the edge", {0x01, 0x07, 'a', 0x01, 0x02, 'b', 0x03, 'c', 0x00, 0x05, 'd'}, rows({"aaaaa", "bbccc", "ddddd"})},
        {"cut short", {0x01, 0x02, 'a', 0xFD, 'b'}, rows({"aab..", ".....", "....."})},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels(15, '.');
        format::ClippedPicture picture(pixels, 5, 3);
        format::Reader in(c.body);
        format::decode_byte_run_by_width(in, picture);
        EXPECT_EQ(pixels, c.expected);
    }
}

}  // namespace
