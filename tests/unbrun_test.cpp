// fii_unbrun: CHUNK_BRUN bodies drawn onto the picture, and what a damaged body may and may not do.
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "fli/unbrun.h"
#include "machine/memory.h"
#include "pixel_fixtures.h"
#include "test_machine.h"
#include "tools/writer/fli_writer.h"

namespace {

using namespace testing_support;

struct Case {
    const char* name;
    std::uint16_t lines;
    Bytes body;
    int avail;  // kWhole, or how many body bytes the frame holds: the rest are sentinels that
                // would change the picture if they were read
    std::vector<Span> expected;
};

// Sets up a fresh picture of EEh (all of video memory, so that a write past the picture shows),
// places the body, decodes it and checks the picture and that nothing else in PC memory changed.
void check(const Case& c, Far body = kBody)
{
    SCOPED_TRACE(c.name);
    TestMachine m;
    far_fill(machine::kVideo, machine::kVideoSize, kBefore);
    far_write(body, c.body);
    std::vector<std::uint8_t> before(m.pc.memory().all().begin(), m.pc.memory().all().end());
    auto avail = static_cast<std::uint16_t>(c.avail == kWhole ? c.body.size() : static_cast<std::size_t>(c.avail));

    fii_unbrun(body, avail, machine::kVideo, c.lines);

    std::vector<std::uint8_t> picture(machine::kPictureSize, kBefore);
    for (const Span& span : c.expected)
        std::copy(span.bytes.begin(), span.bytes.end(), picture.begin() + span.at);
    auto shown = m.pc.memory().picture();
    for (std::size_t i = 0; i < picture.size(); ++i)
        ASSERT_EQ(shown[i], picture[i]) << "pixel " << i % 320 << " of line " << i / 320;
    auto after = m.pc.memory().all();
    for (std::size_t i = 0; i < before.size(); ++i)
        if (i < machine::kVideoStart || i >= machine::kVideoStart + machine::kPictureSize) {
            ASSERT_EQ(after[i], before[i]) << "linear address " << std::hex << i << " outside the picture";
        }
}

// Line records for lines 0 to 198 with no packets, so that a case's own record is line 199's.
Bytes empty_lines(int count) { return run(count, 0x00); }

TEST(UnbrunTest, Packets)
{
    const Case cases[] = {
        // clang-format off
        {"run of 3, then literal of 2", 1, {0x02, 0x03, 0x41, 0xFE, 0x10, 0x20}, kWhole,
         {{0, {0x41, 0x41, 0x41, 0x10, 0x20}}}},
        {"run of 0 reads its pixel byte and writes nothing", 1, {0x02, 0x00, 0x41, 0x02, 0x42}, kWhole,
         {{0, {0x42, 0x42}}}},
        {"size 80h is the longest literal, 128 bytes", 1, cat({{0x01, 0x80}, ramp(0x00, 128)}), kWhole,
         {{0, ramp(0x00, 128)}}},
        {"size FFh is a literal of 1", 1, {0x01, 0xFF, 0x5A, 0x01, 0x01, 0x5B}, kWhole, {{0, {0x5A}}}},
        {"size 7Fh is the longest run, 127 pixels", 1, {0x01, 0x7F, 0x33}, kWhole, {{0, run(127, 0x33)}}},
        {"size 01h is a run of 1", 1, {0x01, 0x01, 0x34}, kWhole, {{0, {0x34}}}},
        {"a line of 0 packets stays as it was", 2, {0x00, 0x01, 0x05, 0x07}, kWhole, {{px(0, 1), run(5, 0x07)}}},
        {"packets run on into the next line, which starts at its own first pixel", 3,
         {0x03, 0x7F, 0x01, 0x7F, 0x02, 0x7F, 0x03, 0x01, 0x02, 0x09, 0x00}, kWhole,
         {{px(0, 0), run(127, 0x01)},
          {px(127, 0), run(127, 0x02)},
          {px(254, 0), run(66, 0x03)},
          {px(0, 1), cat({run(2, 0x09), run(59, 0x03)})}}},
        {"records past the lines asked for are not read", 1, {0x01, 0x03, 0x44, 0x01, 0x03, 0x55}, kWhole,
         {{0, run(3, 0x44)}}},
        // clang-format on
    };
    for (const Case& c : cases)
        check(c);
}

TEST(UnbrunTest, WritesNothingOutsideThePicture)
{
    const Case cases[] = {
        // clang-format off
        {"a run that crosses the picture's end is cut at pixel 63999", 200,
         cat({empty_lines(199), {0x03, 0x7F, 0x01, 0x7F, 0x02, 0x7F, 0x03}}), kWhole,
         {{px(0, 199), run(127, 0x01)}, {px(127, 199), run(127, 0x02)}, {px(254, 199), run(66, 0x03)}}},
        {"a literal that crosses the picture's end is cut at pixel 63999", 200,
         cat({empty_lines(199), {0x03, 0x7F, 0x01, 0x7F, 0x02, 0x80}, ramp(0x80, 128)}), kWhole,
         {{px(0, 199), run(127, 0x01)}, {px(127, 199), run(127, 0x02)}, {px(254, 199), ramp(0x80, 66)}}},
        {"packets wholly past the end are read and dropped", 200,
         cat({empty_lines(199), {0x04, 0x7F, 0x01, 0x7F, 0x02, 0x7F, 0x03, 0xFE, 0x61, 0x62}}), kWhole,
         {{px(0, 199), run(127, 0x01)}, {px(127, 199), run(127, 0x02)}, {px(254, 199), run(66, 0x03)}}},
        {"lines past line 199 are not drawn", 202, cat({empty_lines(200), {0x01, 0x10, 0x77, 0x01, 0x10, 0x78}}),
         kWhole, {}},
        {"65535 lines end at the picture's end", 0xFFFF, cat({empty_lines(199), {0x01, 0x7F, 0x22, 0x01, 0x7F, 0x23}}),
         kWhole, {{px(0, 199), run(127, 0x22)}}},
        // clang-format on
    };
    for (const Case& c : cases)
        check(c);
}

TEST(UnbrunTest, ReadsNothingPastTheFramesData)
{
    // Each body goes on with bytes that would draw if they were read.
    const Case cases[] = {
        // clang-format off
        {"no bytes at all", 200, {0x01, 0x05, 0x33}, 0, {}},
        {"the body ends before a line's packet count", 2, {0x01, 0x02, 0x41, 0x01, 0x05, 0x33}, 3,
         {{0, {0x41, 0x41}}}},
        {"the body ends before a size byte", 1, {0x02, 0x02, 0x41, 0x03, 0x55}, 3, {{0, {0x41, 0x41}}}},
        {"the body ends before a run's pixel byte", 1, {0x01, 0x05, 0x33}, 2, {}},
        {"the body ends inside a literal: the bytes it holds are drawn", 1, {0x01, 0xFC, 0x10, 0x20, 0x30, 0x40}, 4,
         {{0, {0x10, 0x20}}}},
        {"the body ends right after a literal's size byte", 1, {0x01, 0xFC, 0x10, 0x20, 0x30, 0x40}, 2, {}},
        // clang-format on
    };
    for (const Case& c : cases)
        check(c);
}

// Reading advances only the body pointer's offset, so a body that reaches its segment's end goes
// on at the segment's start, as the string instructions of the original did.
TEST(UnbrunTest, BodyReadingWrapsInsideItsSegment)
{
    Case c{"literal across the segment end", 1, {0x01, 0xFD, 0x10, 0x20, 0x30}, kWhole, {{0, {0x10, 0x20, 0x30}}}};
    check(c, Far{0x2000, 0xFFFD});
}

TEST(UnbrunTest, FullPictureOfTwoLiteralsAndARunCoversEveryPixelOnce)
{
    Bytes body, picture;
    for (int line = 0; line < 200; ++line) {
        Bytes a = ramp(line, 128), b = ramp(line + 128, 128);
        auto fill = static_cast<std::uint8_t>(line);
        body.insert(body.end(), {0x03, 0x80});
        body.insert(body.end(), a.begin(), a.end());
        body.push_back(0x80);
        body.insert(body.end(), b.begin(), b.end());
        body.insert(body.end(), {0x40, fill});
        picture.insert(picture.end(), a.begin(), a.end());
        picture.insert(picture.end(), b.begin(), b.end());
        picture.insert(picture.end(), 64, fill);
    }
    check({"full picture", 200, body, kWhole, {{0, picture}}});
}

TEST(UnbrunTest, DrawsWhatTheWriterEncodes)
{
    std::mt19937 random(7);
    writer::Picture picture(writer::kPixels);
    // Noise with stretches of one colour, so that both packet kinds and all lengths occur.
    for (std::size_t i = 0; i < picture.size();) {
        auto value = static_cast<std::uint8_t>(random() % 256);
        std::size_t length = random() % 4 == 0 ? random() % 300 : 1;
        for (std::size_t k = 0; k < length && i < picture.size(); ++k)
            picture[i++] = value;
    }
    check({"writer's body", 200, writer::brun_body(picture), kWhole, {{0, picture}}});
}

// A picture of stretches of one colour between stretches of noise, so that its body holds both
// packet kinds, some of them across a line's end.
writer::Picture striped_picture()
{
    std::mt19937 random(5);
    writer::Picture picture(writer::kPixels);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = (i / 97) % 3 == 0 ? static_cast<std::uint8_t>(i / 291) : static_cast<std::uint8_t>(random());
    return picture;
}

// The whole of PC memory after decoding `body` (of which `avail` bytes count) placed at `body_at`
// onto a picture of EEh at `pixels`.
Bytes memory_after(const Bytes& body, std::uint16_t avail, Far body_at, Far pixels)
{
    TestMachine m;
    far_fill(pixels, machine::kPictureSize, kBefore);
    far_write(body_at, body);
    fii_unbrun(body_at, avail, pixels, 200);
    return {m.pc.memory().all().begin(), m.pc.memory().all().end()};
}

// A pointer whose bytes wrap inside its segment, or at the end of the 1 MiB, is decoded in a copy
// of its bytes; it reaches them with the same offset-only advance as every pointer, so the picture
// comes out exactly as it does from an unwrapped body onto an unwrapped picture.
TEST(UnbrunTest, WrappedPointersDecodeAsUnwrappedOnes)
{
    struct Placement {
        const char* name;
        Far body, pixels;
    };
    const Placement placements[] = {
        // clang-format off
        {"body across its segment's end", Far{0x2000, 0xFF01}, machine::kVideo},
        {"picture at offset F000h", kBody, Far{0x5000, 0xF000}},
        {"picture across the 1 MiB end", kBody, Far{0xFF00, 0x0000}},
        {"body and picture both wrap", Far{0x2000, 0xFF01}, Far{0x5000, 0xF000}},
        // clang-format on
    };
    const Bytes body = writer::brun_body(striped_picture());
    for (auto avail : {static_cast<std::uint16_t>(body.size()), static_cast<std::uint16_t>(body.size() / 2)}) {
        Bytes unwrapped = memory_after(body, avail, kBody, machine::kVideo);
        for (const Placement& p : placements) {
            SCOPED_TRACE(testing::Message() << p.name << ", " << avail << " bytes");
            Bytes wanted = memory_after(body, 0, p.body, p.pixels);  // as placed: no byte counts
            for (std::uint32_t i = 0; i < machine::kPictureSize; ++i)
                wanted[(p.pixels + i).linear()] = unwrapped[machine::kVideoStart + i];
            Bytes after = memory_after(body, avail, p.body, p.pixels);
            for (std::size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ(after[i], wanted[i]) << "linear address " << std::hex << i;
        }
    }
}

}  // namespace
