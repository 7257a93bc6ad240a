// The pixel-chunk bodies at any picture size, byte for byte against bodies worked out by hand:
// BYTE_RUN's overflowing packet count, DELTA_FLI's skips and packet limit, and DELTA_FLC's
// words (line skips, the last pixel of odd widths, packet counts) and pair packets.
#include "tools/writer/pixel_bodies.h"

#include <gtest/gtest.h>

#include "expected_bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::at;
using testing_support::cat;
using testing_support::expect_cases;
using testing_support::hex;
using writer::Bytes;
using writer::PictureSize;

// A picture of colour 0 but for the runs given: (x, y, pixels).
struct Paint {
    // Both count from 0. picture() copies `pixels` into the flat buffer from that point on, so a
    // long paint would run into the next line; it has to end inside the picture.
    int x, y;
    Bytes pixels;
};

// The offset is y * width + x: in a picture 600 wide, the paint at (550, 1) starts at byte 1150.
// Paints go on in the order given, so a later one covers an earlier one, and with no paints the
// picture stays blank.
Bytes picture(PictureSize size, const std::vector<Paint>& paints = {})
{
    Bytes out(size.pixels(), 0);
    for (const Paint& p : paints)
        std::copy(p.pixels.begin(), p.pixels.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(at(p.y) * at(size.width) + at(p.x)));
    return out;
}

// The counting values 0, 1, 2, ... of n pixels, from `first`, wrapping at 256.
Bytes counting(int n, int first = 0)
{
    // The mask makes the wrap explicit: counting(46, 255) is 255, 0, 1 and so on up to 44.
    Bytes out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>((first + i) & 0xFF));
    return out;
}

// Each line is a packet count byte, then its packets. A positive size repeats the one byte after
// it (03 07 is 7 7 7), and a negative size takes that many bytes as they stand (FE is -2). A
// literal therefore ends at 80, which is -128, and pixel 129 needs a packet of its own, FF.
TEST(PixelBodiesByteRun, LinesOfAnyWidth)
{
    // 300 runs of 3: 0 0 0 1 1 1 2 2 2 ... (the value after 255 is 0 again, still unlike 255).
    const PictureSize wide{900, 1};
    Bytes triples;
    for (int k = 0; k < 300; ++k)
        triples.insert(triples.end(), 3, static_cast<std::uint8_t>(k & 0xFF));
    // 300 packets of two bytes. The count byte in front of them can only say 300 - 256 = 44, or
    // 2C, yet all 600 bytes have to follow it.
    Bytes triple_packets;
    for (int k = 0; k < 300; ++k)
        triple_packets.insert(triple_packets.end(), {0x03, static_cast<std::uint8_t>(k & 0xFF)});

    expect_cases({
        {"5 x 1: a run of 3, then a literal of 2", writer::byte_run_body(hex("07 07 07 01 02"), {5, 1}),
         hex("02  03 07  FE 01 02")},
        {"1 x 3: a literal of one pixel on each line", writer::byte_run_body(hex("04 05 06"), {1, 3}),
         hex("01 FF 04  01 FF 05  01 FF 06")},
        {"a literal of 129 splits at 128", writer::byte_run_body(counting(129), {129, 1}),
         cat({hex("02 80"), counting(128), hex("FF 80")})},
        {"300 packets on a line: the count byte keeps its low 8 bits (44)", writer::byte_run_body(triples, wide),
         cat({hex("2C"), triple_packets})},
    });
}

TEST(PixelBodiesDeltaFli, SkipsAndPacketLimitAtAnyWidth)
{
    // Wide enough that one skip byte, at most 255, cannot reach pixel 550: 255 + 255 + 40. The
    // first two packets only skip, with size 0.
    const PictureSize wide{600, 2};
    // The packet count has to fit a byte here, so 300 packets give no body at all, where BYTE_RUN
    // writes the low 8 bits and goes on.
    Bytes sparse = picture({1200, 1});
    for (int x = 0; x < 1200; x += 4)
        sparse[at(x)] = 1;  // 300 changes, 3 apart: 300 packets

    // An empty result stands both for a picture that cannot be encoded and for one that did not
    // change, so it does not tell a caller which of the two happened.
    expect_cases({
        {"pixel 550 of line 1: skips of 255, 255 and 40",
         writer::delta_fli_body(picture(wide), picture(wide, {{550, 1, hex("09")}}), wide),
         hex("01 00  01 00   03  FF 00  FF 00  28 01 09")},
        {"the last line of a tall picture",
         writer::delta_fli_body(picture({2, 300}), picture({2, 300}, {{0, 299, hex("05 05")}}), {2, 300}),
         hex("2B 01  01 00   01  00 FE 05")},
        {"a line of 300 packets cannot be said", writer::delta_fli_body(picture({1200, 1}), sparse, {1200, 1}),
         std::nullopt},
        {"nothing changed", writer::delta_fli_body(picture(wide), picture(wide), wide), std::nullopt},
    });
}

// The body starts with the number of changed lines. The top two bits of each word before a line's
// packets give its kind: 11 is a negative line skip, 10 carries the last pixel in the low byte, 00
// is the packet count and comes last. In a packet the skip counts pixels but the size counts
// pairs.
TEST(PixelBodiesDeltaFlc, WordsAndPairPackets)
{
    const PictureSize four{4, 3}, wide{600, 1};
    // No two neighbouring pixels are equal here, so a run can only be found by comparing pairs.
    Bytes pairs_1_2;  // 1 2 1 2 ... : a run of one repeated pair
    for (int i = 0; i < 8; ++i)
        pairs_1_2.push_back(static_cast<std::uint8_t>(1 + i % 2));

    // A skip word must keep both top bits set, so the lowest is C000, or -16384, and 19999 lines
    // take a second word of -3615. Pixel skips stop at 254 because 255 is odd and would put the
    // next pair out of step: 254 + 254 + 32 = 540.
    expect_cases({
        {"line 1 of 3: skip a line (-1), one packet: skip 2 pixels, one pair",
         writer::delta_flc_body(picture(four), picture(four, {{2, 1, hex("05 06")}}), four),
         hex("01 00   FF FF  01 00   02 01 05 06")},
        {"odd width, only the last pixel: its word (10 bits on top), then 0 packets",
         writer::delta_flc_body(picture({5, 1}), picture({5, 1}, {{4, 0, hex("09")}}), {5, 1}),
         hex("01 00   09 80  00 00")},
        {"odd width, a pair and the last pixel; the line after unchanged needs nothing",
         writer::delta_flc_body(picture({3, 2}), picture({3, 2}, {{0, 0, hex("04 04 07")}}), {3, 2}),
         hex("01 00   07 80  01 00   00 01 04 04")},
        {"four equal pairs: a run, -4", writer::delta_flc_body(picture({8, 1}), pairs_1_2, {8, 1}),
         hex("01 00   01 00   00 FC 01 02")},
        {"19999 lines skipped: -16384, then -3615, then the last pixel of width 1",
         writer::delta_flc_body(picture({1, 20000}), picture({1, 20000}, {{0, 19999, hex("03")}}), {1, 20000}),
         hex("01 00   00 C0  E1 F1  03 80  00 00")},
        {"540 pixels skipped: packets that only skip 254 keep to pairs",
         writer::delta_flc_body(picture(wide), picture(wide, {{540, 0, hex("0A 0B")}}), wide),
         hex("01 00   03 00   FE 00  FE 00  20 01 0A 0B")},
        {"an unchanged pair between two changed ones is sent again",
         writer::delta_flc_body(picture({12, 1}), picture({12, 1}, {{0, 0, hex("01 02")}, {4, 0, hex("03 04")}}),
                                {12, 1}),
         hex("01 00   01 00   00 03 01 02 00 00 03 04")},
        {"two unchanged pairs are skipped",
         writer::delta_flc_body(picture({12, 1}), picture({12, 1}, {{0, 0, hex("01 02")}, {6, 0, hex("03 04")}}),
                                {12, 1}),
         hex("01 00   02 00   00 01 01 02  04 01 03 04")},
        {"300 equal pairs: runs of 128, 128 and 44", writer::delta_flc_body(picture(wide), Bytes(600, 0x66), wide),
         hex("01 00   03 00   00 80 66 66  00 80 66 66  00 D4 66 66")},
        {"150 pairs unlike their neighbours: literals of 127 and 23 pairs",
         writer::delta_flc_body(picture({300, 1}), counting(300, 1), {300, 1}),
         cat({hex("01 00   02 00   00 7F"), counting(254, 1), hex("00 17"), counting(46, 255)})},
        {"changed lines apart: each record skips from the one before",
         writer::delta_flc_body(picture(four), picture(four, {{0, 0, hex("01 01")}, {0, 2, hex("02 02")}}), four),
         hex("02 00   01 00  00 01 01 01   FF FF  01 00  00 01 02 02")},
        {"nothing changed", writer::delta_flc_body(picture(four), picture(four), four), std::nullopt},
    });
}

// A buffer has to hold exactly width * height pixels, and neither side may be 0.
TEST(PixelBodies, RefuseAPictureOfAnotherSize)
{
    EXPECT_THROW(writer::byte_run_body(Bytes(5, 0), {2, 2}), std::invalid_argument);
    // Only the second picture is wrong here, so both have to be checked.
    EXPECT_THROW(writer::delta_flc_body(Bytes(4, 0), Bytes(5, 0), {2, 2}), std::invalid_argument);
    // Both buffers do hold the 0 * 5 pixels asked for, so a check of their lengths alone would let
    // this through.
    EXPECT_THROW(writer::delta_fli_body(Bytes(), Bytes(), {0, 5}), std::invalid_argument);
}

}  // namespace
