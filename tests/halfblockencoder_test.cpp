// Half-block frames read back as a terminal draws them: every frame's picture exactly, whether
// the encoder drew all of it or only what changed since the last one.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/terminal/halfblockencoder.h"
#include "terminal_decode.h"

namespace {

using display::HalfBlockEncoder;
using machine::Snapshot;
using terminal_decode::CellGrid;
using terminal_decode::colours_of;

Snapshot noise(unsigned seed)
{
    std::mt19937 random(seed);
    Snapshot s;
    for (auto& pixel : s.pixels)
        pixel = static_cast<std::uint8_t>(random());
    for (auto& component : s.dac)
        component = static_cast<std::uint8_t>(random() & 63);
    return s;
}

// Few colours, in flat areas, as animations mostly are: runs, equal pairs, repeated colours.
Snapshot flat(unsigned seed)
{
    std::mt19937 random(seed);
    Snapshot s = noise(seed);
    for (std::size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = static_cast<std::uint8_t>((i % 320) / 40 + (i / 320) / 50 * 8);
    return s;
}

struct Change {
    int x, y, length;
};

Snapshot changed(Snapshot s, const std::vector<Change>& changes, std::uint8_t colour)
{
    for (const Change& c : changes)
        for (int i = 0; i < c.length; ++i)
            s.pixels[static_cast<std::size_t>(c.y * 320 + c.x + i)] = colour;
    return s;
}

Snapshot with_palette_of(Snapshot s, const Snapshot& other)
{
    s.dac = other.dac;
    return s;
}

struct Sequence {
    const char* name;
    std::vector<Snapshot> frames;
};

std::vector<Sequence> sequences()
{
    Snapshot a = flat(1);
    Snapshot n = noise(2);
    return {
        // clang-format off
        {"noise, then other noise", {n, noise(3)}},
        {"a frame twice", {a, a}},
        {"single pixels at both ends of rows and of the picture",
         {a, changed(a, {{0, 0, 1}, {319, 0, 1}, {0, 199, 1}, {319, 199, 1}, {160, 101, 1}}, 200)}},
        {"upper and lower pixel of one cell", {a, changed(a, {{10, 20, 1}}, 200), changed(a, {{10, 21, 1}}, 201)}},
        {"changes separated by gaps of 1 to 6 cells",
         {a, changed(a, {{0, 2, 1}, {2, 2, 1}, {5, 2, 1}, {9, 2, 1}, {14, 2, 1}, {20, 2, 1}, {27, 2, 1}}, 250)}},
        {"a run that ends the row", {a, changed(a, {{300, 9, 20}}, 99)}},
        {"back to the first frame", {a, changed(a, {{50, 50, 100}}, 3), a}},
        {"the palette alone", {a, with_palette_of(a, n)}},
        {"flat after noise", {n, a}},
        // clang-format on
    };
}

void expect_frames(const char* name, const std::vector<Snapshot>& frames)
{
    HalfBlockEncoder encoder;
    CellGrid grid;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::string out;
        encoder.encode(frames[i], out);
        ASSERT_TRUE(grid.draw(out)) << name << ", frame " << i;
        EXPECT_EQ(grid.picture(), colours_of(frames[i])) << name << ", frame " << i;
    }
}

TEST(HalfBlockEncoderTest, EveryFrameReadsBackExactly)
{
    for (const Sequence& sequence : sequences())
        expect_frames(sequence.name, sequence.frames);
}

TEST(HalfBlockEncoderTest, RandomEditsReadBackExactly)
{
    std::mt19937 random(7);
    std::vector<Snapshot> frames{flat(4)};
    for (int f = 0; f < 40; ++f) {
        Snapshot next = frames.back();
        for (int edits = static_cast<int>(random() % 30); edits > 0; --edits) {
            int length = 1 + static_cast<int>(random() % 12);
            int x = static_cast<int>(random() % static_cast<unsigned>(320 - length));
            int y = static_cast<int>(random() % 200);
            next = changed(next, {{x, y, length}}, static_cast<std::uint8_t>(random()));
        }
        frames.push_back(next);
    }
    expect_frames("random edits", frames);
}

// Only what changed is drawn again: an unchanged frame costs no more than the cursor's way down
// the rows and back.
TEST(HalfBlockEncoderTest, AnUnchangedFrameDrawsNoCell)
{
    HalfBlockEncoder encoder;
    Snapshot a = flat(5);
    std::string first;
    encoder.encode(a, first);
    std::string again;
    encoder.encode(a, again);
    EXPECT_LT(again.size(), 2 * 100 + 8u) << "bytes for an unchanged frame";
    EXPECT_GT(first.size(), 320 * 100u);
}

// Where the terminal may not show what was sent last (a frame cut short, a screen used meanwhile),
// the next frame is drawn whole.
TEST(HalfBlockEncoderTest, AfterForgettingTheNextFrameIsWhole)
{
    HalfBlockEncoder encoder;
    Snapshot a = flat(5);
    std::string first;
    encoder.encode(a, first);
    encoder.forget_shown();
    std::string again;
    encoder.encode(a, again);
    EXPECT_EQ(again, first) << "not every cell drawn again";
}

}  // namespace
