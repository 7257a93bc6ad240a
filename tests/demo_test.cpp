// The committed demo animation is what the README promises: small, a few seconds long, every
// kind of chunk in it, and whole from the first frame to the ring frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "fli/errval.h"
#include "fli/flinext.h"
#include "fli/flirecs.h"
#include "fli/openfli.h"
#include "fli_fixtures.h"
#include "pc/dosfile.h"
#include "pc/vgavars.h"
#include "test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxDemoBytes = 200'000;
constexpr int kFullPalette = 256;

Bytes demo_bytes()
{
    std::ifstream in(VUMO_DEMO, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a little-endian 16-bit value: bytes 34h 12h give 1234h. The at() calls throw past the end,
// so a cut or misread file fails the test instead of reading stray memory.
unsigned u16(const Bytes& b, std::size_t at) { return static_cast<unsigned>(b.at(at) | (b.at(at + 1) << 8)); }
unsigned long u32(const Bytes& b, std::size_t at)
{
    return u16(b, at) | (static_cast<unsigned long>(u16(b, at + 2)) << 16);
}

struct Chunk {
    unsigned type;
    int colours;  // colour chunks: how many colours the chunk sets
};

// The chunks of every frame, read straight from the bytes, the ring frame last.
std::vector<std::vector<Chunk>> frames_of(const Bytes& file)
{
    std::vector<std::vector<Chunk>> frames;
    // The file header takes 128 bytes, and the frame count sits at offset 6 in it.
    std::size_t at = 128;
    // The bound is inclusive because the header's count leaves out the ring frame: a count of 60
    // gives 61 entries here.
    for (unsigned i = 0; i <= u16(file, 6); ++i) {
        std::vector<Chunk> chunks;
        std::size_t chunk = at + 16;
        for (unsigned c = 0; c < u16(file, at + 6); ++c) {
            Chunk found{u16(file, chunk + 4), 0};
            if (found.type == CHUNK_COLOR) {
                // The first packet follows the chunk's 4-byte size, 2-byte type and 2-byte packet
                // count.
                std::size_t packet = chunk + 8;
                for (unsigned p = 0; p < u16(file, chunk + 6); ++p) {
                    // A count byte of 0 means 256 colours, so such a packet is 2 + 3 x 256 = 770
                    // bytes long.
                    int count = file.at(packet + 1) == 0 ? 256 : file.at(packet + 1);
                    found.colours += count;
                    packet += 2 + 3 * static_cast<std::size_t>(count);
                }
            }
            chunks.push_back(found);
            chunk += u32(file, chunk);
        }
        frames.push_back(chunks);
        // Frames are stepped by their own size field, not by where the chunk walk stopped, so a
        // wrong chunk size cannot shift the frames after it.
        at += u32(file, at);
    }
    EXPECT_EQ(at, file.size()) << "the ring frame ends the file";
    return frames;
}

bool has(const std::vector<Chunk>& chunks, unsigned type)
{
    for (const Chunk& c : chunks)
        if (c.type == type)
            return true;
    return false;
}

TEST(Demo, IsSmallAndAFewSecondsLong)
{
    Bytes file = demo_bytes();
    ASSERT_GE(file.size(), 128u) << VUMO_DEMO;
    EXPECT_LT(file.size(), kMaxDemoBytes);
    EXPECT_EQ(u32(file, 0), file.size());
    // Each frame waits speed x 65 clock units of 1/256 of a 65536-cycle tick at 1,193,182 Hz.
    double seconds = u16(file, 6) * u16(file, 16) * 65.0 * 65536.0 / 256.0 / 1'193'182.0;
    // One unit of speed lasts 65 x 256 = 16640 cycles, about 13.9 ms, so 100 frames at speed 5
    // take about 7 seconds.
    EXPECT_GE(seconds, 2.0);
    EXPECT_LE(seconds, 10.0);
}

TEST(Demo, HoldsEveryKindOfChunk)
{
    auto frames = frames_of(demo_bytes());
    ASSERT_GE(frames.size(), 3u);
    ASSERT_TRUE(has(frames.front(), CHUNK_BRUN)) << "the first frame is run-length coded";
    ASSERT_TRUE(has(frames.front(), CHUNK_COLOR));
    // The colour chunk must also come first in its frame, since any other type leaves its colours
    // at 0.
    EXPECT_EQ(frames.front()[0].colours, kFullPalette);

    std::set<unsigned> later;
    int cycled = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        for (const Chunk& c : frames[i]) {
            later.insert(c.type);
            if (c.type == CHUNK_COLOR && c.colours < kFullPalette)
                ++cycled;
        }
    }
    // Equality works both ways: a missing type fails, and so does one outside this set.
    EXPECT_EQ(later, (std::set<unsigned>{CHUNK_COLOR, CHUNK_LC, CHUNK_BLACK, CHUNK_BRUN, CHUNK_COPY}));
    // This counts chunks that set fewer than 256 colours, not frames, against half the frames
    // rounded down: 61 entries need 30.
    EXPECT_GE(cycled, static_cast<int>(frames.size()) / 2) << "the palette cycles through most frames";
}

TEST(Demo, PlaysWholeAndComesRoundToItsFirstFrame)
{
    testing_support::TestMachine m;
    StackRecord head(sizeof(Flihead));
    Errval f = fli_open(testing_support::put_name(VUMO_DEMO), head.at());
    ASSERT_GE(f, 0);
    int frame_count = far_load<Flihead>(head.at()).frame_count;
    std::vector<std::uint8_t> first_picture, first_colours;
    // Runs one step past the last counted frame, so that the ring frame is drawn over it and
    // should bring back the picture and colours saved at step 0.
    for (int i = 0; i <= frame_count; ++i) {
        ASSERT_EQ(fli_read_display_frame(f, &zo_screen, 1), ERR_NONE) << "frame " << i + 1;
        if (i == 0) {
            first_picture = testing_support::video_picture();
            first_colours = testing_support::colour_map(zo_colors);
        }
    }
    EXPECT_TRUE(testing_support::video_picture() == first_picture);
    EXPECT_EQ(testing_support::colour_map(zo_colors), first_colours);
    dos_close(f);
}

}  // namespace
