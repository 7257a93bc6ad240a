// fii_unlccomp: CHUNK_LC bodies drawn onto the picture, and what a damaged body may and may not do.
#include <cstdint>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fli/unlccomp.h"
#include "machine/memory.h"
#include "pixel_fixtures.h"
#include "test_machine.h"
#include "tools/writer/fli_writer.h"

namespace {

using namespace testing_support;

struct Case {
    const char* name;
    Bytes body;
    int avail;  // kWhole, or how many body bytes the frame holds: the rest are sentinels that
                // would change the picture if they were read
    std::vector<Span> expected;
};

// Sets up a picture of EEh (all of video memory, so that a write past the picture shows), places
// the body, decodes it and checks the picture and that nothing else in PC memory changed.
void check(const Case& c, const std::vector<std::uint8_t>* start = nullptr)
{
    SCOPED_TRACE(c.name);
    TestMachine m;
    far_fill(machine::kVideo, machine::kVideoSize, kBefore);
    if (start != nullptr)
        far_write(machine::kVideo, *start);
    far_write(kBody, c.body);
    std::vector<std::uint8_t> before(m.pc.memory().all().begin(), m.pc.memory().all().end());
    auto avail = static_cast<std::uint16_t>(c.avail == kWhole ? c.body.size() : static_cast<std::size_t>(c.avail));

    fii_unlccomp(kBody, avail, machine::kVideo);

    std::vector<std::uint8_t> picture(before.begin() + machine::kVideoStart,
                                      before.begin() + machine::kVideoStart + machine::kPictureSize);
    for (const Span& span : c.expected)
        std::copy(span.bytes.begin(), span.bytes.end(), picture.begin() + span.at);
    auto shown = m.pc.memory().picture();
    for (std::size_t i = 0; i < picture.size(); ++i)
        ASSERT_EQ(shown[i], picture[i]) << "pixel " << i % 320 << " of line " << i / 320;
    auto after = m.pc.memory().all();
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i < machine::kVideoStart || i >= machine::kVideoStart + machine::kPictureSize) {
            ASSERT_EQ(after[i], before[i]) << "linear address " << std::hex << i << " outside the picture";
        }
    }
}

TEST(UnlccompTest, Packets)
{
    const Case cases[] = {
        // clang-format off
        {"one line of the band: a literal of 2 after 5 pixels, a run of 3 after 3 more",
         {0x02, 0x00, 0x01, 0x00, 0x02, 0x05, 0x02, 0x10, 0x20, 0x03, 0xFD, 0x77}, kWhole,
         {{px(5, 2), {0x10, 0x20}}, {px(10, 2), run(3, 0x77)}}},
        {"a literal of 0 only passes over pixels; skips count from the previous packet's end",
         {0x00, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x01, 0x01, 0x55}, kWhole, {{px(5, 0), {0x55}}}},
        {"size 80h is the longest run, 128 pixels", {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x80, 0x66}, kWhole,
         {{0, run(128, 0x66)}}},
        {"size FFh is a run of 1", {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xFF, 0x67, 0x68}, kWhole, {{0, {0x67}}}},
        {"size 7Fh is the longest literal, 127 bytes", cat({{0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x7F}, ramp(1, 127)}),
         kWhole, {{0, ramp(1, 127)}}},
        {"skip FFh passes over 255 pixels", {0x00, 0x00, 0x01, 0x00, 0x01, 0xFF, 0x01, 0x99}, kWhole,
         {{px(255, 0), {0x99}}}},
        {"pixels past 255 are reached through earlier packets",
         {0x00, 0x00, 0x01, 0x00, 0x02, 0xFF, 0x00, 0x28, 0xFF, 0x98}, kWhole, {{px(295, 0), {0x98}}}},
        {"a band of three lines; a line of 0 packets stays as it was",
         {0x01, 0x00, 0x03, 0x00, 0x01, 0x00, 0x01, 0x11, 0x00, 0x01, 0x01, 0x01, 0x22}, kWhole,
         {{px(0, 1), {0x11}}, {px(1, 3), {0x22}}}},
        {"packets run on into the next line, which starts at its own first pixel",
         {0x00, 0x00, 0x02, 0x00, 0x01, 0xFF, 0x80, 0xAA, 0x01, 0x00, 0x01, 0xCC}, kWhole,
         {{px(255, 0), run(65, 0xAA)}, {px(0, 1), cat({{0xCC}, run(62, 0xAA)})}}},
        {"records past the line count are not read", {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x44, 0x01, 0x00, 0x01, 0x55},
         kWhole, {{0, {0x44}}}},
        {"a line count of 0 decodes nothing", {0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x77}, kWhole, {}},
        // clang-format on
    };
    for (const Case& c : cases)
        check(c);
}

TEST(UnlccompTest, WritesNothingOutsideThePicture)
{
    const Case cases[] = {
        // clang-format off
        {"a run from line 199 that crosses the picture's end is cut at pixel 63999",
         {0xC7, 0x00, 0x01, 0x00, 0x02, 0xFF, 0x80, 0x11, 0x00, 0x7F, 0x21}, kWhole, {{px(255, 199), run(65, 0x11)}}},
        {"a literal from line 199 that crosses the picture's end is cut at pixel 63999",
         cat({{0xC7, 0x00, 0x01, 0x00, 0x02, 0xFF, 0x00, 0x00, 0x7F}, ramp(0x80, 127)}), kWhole,
         {{px(255, 199), ramp(0x80, 65)}}},
        {"a band from line 199 ends there",
         {0xC7, 0x00, 0x03, 0x00, 0x01, 0x00, 0x80, 0x11, 0x01, 0x00, 0x80, 0x22, 0x01, 0x00, 0x80, 0x33}, kWhole,
         {{px(0, 199), run(128, 0x11)}}},
        {"first line 200 writes nothing", {0xC8, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x55}, kWhole, {}},
        {"first line 65535 writes nothing", {0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x01, 0x55}, kWhole, {}},
        {"255 skips of 255 and a run end far beyond the picture",
         cat({{0xC7, 0x00, 0x01, 0x00, 0xFF}, [] {
                  Bytes packets;
                  for (int i = 0; i < 254; ++i)
                      packets.insert(packets.end(), {0xFF, 0x00});
                  packets.insert(packets.end(), {0xFF, 0x80, 0x5A});
                  return packets;
              }()}),
         kWhole, {}},
        // clang-format on
    };
    for (const Case& c : cases)
        check(c);
}

TEST(UnlccompTest, ReadsNothingPastTheFramesData)
{
    // Each body goes on with bytes that would draw if they were read.
    const Bytes one_literal = {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x10, 0x20, 0x30, 0x40};
    const Case cases[] = {
        // clang-format off
        {"no bytes at all", one_literal, 0, {}},
        {"the body ends inside the first line", one_literal, 1, {}},
        {"the body ends inside the line count", one_literal, 3, {}},
        {"the body ends before the first packet count", one_literal, 4, {}},
        {"the body ends before a size byte", one_literal, 6, {}},
        {"the body ends right after a literal's size byte", one_literal, 7, {}},
        {"the body ends inside a literal: the bytes it holds are drawn", one_literal, 9, {{0, {0x10, 0x20}}}},
        {"the body ends before a run's pixel byte", {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xFB, 0x33}, 7, {}},
        {"the body ends before a later line's packet count",
         {0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x41, 0x01, 0x00, 0x01, 0x42}, 8, {{0, {0x41}}}},
        // clang-format on
    };
    for (const Case& c : cases)
        check(c);
}

TEST(UnlccompTest, DrawsWhatTheWriterEncodes)
{
    std::mt19937 random(11);
    writer::Picture prev(writer::kPixels), next;
    for (auto& pixel : prev)
        pixel = static_cast<std::uint8_t>(random() % 256);
    next = prev;
    // Scattered changes: single pixels, short literals and runs, in a band of lines.
    for (int i = 0; i < 2000; ++i) {
        std::size_t at = 320 * (20 + random() % 150) + random() % 320;
        std::size_t length = 1 + random() % 12;
        auto value = static_cast<std::uint8_t>(random() % 256);
        bool literal = random() % 2 == 0;
        for (std::size_t k = 0; k < length && at + k < next.size(); ++k)
            next[at + k] = literal ? static_cast<std::uint8_t>(random() % 256) : value;
    }
    auto body = writer::lc_body(prev, next);
    ASSERT_TRUE(body);
    Case c{"writer's body", *body, kWhole, {{0, next}}};
    check(c, &prev);
}

// A picture of noise, and the same picture with every other stretch of 40 pixels changed in a
// band of lines, to runs of one colour and to fresh noise: a body of skips, runs and literals.
std::pair<writer::Picture, writer::Picture> changed_pictures()
{
    std::mt19937 random(13);
    writer::Picture prev(writer::kPixels);
    for (auto& pixel : prev)
        pixel = static_cast<std::uint8_t>(random());
    writer::Picture next = prev;
    for (int i = px(0, 30); i < px(0, 190); ++i)
        if (i % 320 / 40 % 2 == 1)
            next[static_cast<std::size_t>(i)] =
                i / 13 % 2 == 0 ? std::uint8_t{0x42} : static_cast<std::uint8_t>(random());
    return {prev, next};
}

// The whole of PC memory after decoding `body` (of which `avail` bytes count) placed at `body_at`
// onto the picture `prev` at `pixels`.
Bytes memory_after(const Bytes& body, std::uint16_t avail, Far body_at, Far pixels, const writer::Picture& prev)
{
    TestMachine m;
    far_write(pixels, prev);
    far_write(body_at, body);
    fii_unlccomp(body_at, avail, pixels);
    return {m.pc.memory().all().begin(), m.pc.memory().all().end()};
}

// A pointer whose bytes wrap inside its segment, or at the end of the 1 MiB, is decoded in a copy
// of its bytes; it reaches them with the same offset-only advance as every pointer, so the picture
// comes out exactly as it does from an unwrapped body onto an unwrapped picture.
TEST(UnlccompTest, WrappedPointersDecodeAsUnwrappedOnes)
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
    const auto [prev, next] = changed_pictures();
    const auto body = writer::lc_body(prev, next);
    ASSERT_TRUE(body);
    for (auto avail : {static_cast<std::uint16_t>(body->size()), static_cast<std::uint16_t>(body->size() / 2)}) {
        Bytes unwrapped = memory_after(*body, avail, kBody, machine::kVideo, prev);
        for (const Placement& p : placements) {
            SCOPED_TRACE(testing::Message() << p.name << ", " << avail << " bytes");
            Bytes wanted = memory_after(*body, 0, p.body, p.pixels, prev);  // as placed: no byte counts
            for (std::uint32_t i = 0; i < machine::kPictureSize; ++i)
                wanted[(p.pixels + i).linear()] = unwrapped[machine::kVideoStart + i];
            Bytes after = memory_after(*body, avail, p.body, p.pixels, prev);
            for (std::size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ(after[i], wanted[i]) << "linear address " << std::hex << i;
        }
    }
}

}  // namespace
