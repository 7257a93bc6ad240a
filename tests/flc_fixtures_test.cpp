// The hand-written FLC fixtures hold together: every picture has its case's size, and in every
// file that must read whole, frames and chunks fill exactly the bytes their sizes claim, so a
// reader that fails one of them fails on the reading, not on a slip in the table.
#include "flc_fixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using flc_fixtures::Bytes;
using flc_fixtures::Outcome;

// Lowest byte first, as the format stores its numbers: 22 03 00 00 gives 0x322, which is 802.
// Nothing here checks the range, so a caller must know that four bytes stand at `at`.
std::uint32_t u32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

int u16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

TEST(FlcFixtures, ChunkCasesHavePicturesOfTheirSize)
{
    std::set<std::string> names;
    for (const auto& c : flc_fixtures::chunk_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(names.insert(c.name).second) << "a name used twice";
        const auto pixels = static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
        EXPECT_TRUE(c.before.empty() || c.before.size() == pixels);
        EXPECT_TRUE(c.after.empty() || c.after.size() == pixels);
        // Types 4 and 11 carry colours and leave the pixels alone, so their cases have no picture
        // to compare.
        const bool colours = c.type == 4 || c.type == 11;
        EXPECT_EQ(c.after.empty(), c.outcome == Outcome::kDamaged || colours) << "a picture for every chunk of pixels";
    }
}

TEST(FlcFixtures, FilesThatReadWholeAddUp)
{
    std::set<std::string> names;
    for (const auto& c : flc_fixtures::file_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(names.insert(c.name).second) << "a name used twice";
        const Bytes& file = c.bytes;
        // Stops before the header reads below can run off a short file. The files to be refused
        // need a whole header too.
        ASSERT_GE(file.size(), 128u);
        EXPECT_EQ(u16(file, 4), 0xAF12);
        EXPECT_EQ(u16(file, 6), c.frame_count);
        EXPECT_EQ(u16(file, 8), c.width);
        EXPECT_EQ(u16(file, 10), c.height);
        EXPECT_EQ(u32(file, 16), c.speed_ms);
        EXPECT_EQ(c.then == Outcome::kRefusedAtOpen, std::string(c.field) != "");
        for (const auto& frame : c.frames)
            EXPECT_EQ(frame.picture.size(), static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
        // A damaged or cut file may state sizes that do not hold, and the walk below steps by
        // them.
        if (c.then != Outcome::kShown)
            continue;
        EXPECT_EQ(static_cast<int>(c.frames.size()), c.frame_count + 1) << "every frame and the ring frame";
        std::size_t at = 128;
        int frames = 0;
        while (at < file.size()) {
            const std::uint32_t size = u32(file, at);
            // A size past the end would send the next read outside the bytes, so it ends the test
            // at once.
            ASSERT_LE(at + size, file.size());
            // A prefix chunk stands among the frames without being one: it is stepped over whole
            // and not counted.
            if (u16(file, at + 4) == 0xF100) {
                at += size;
                continue;
            }
            ASSERT_EQ(u16(file, at + 4), 0xF1FA);
            std::size_t chunk = at + 16;
            for (int i = 0; i < u16(file, at + 6); ++i) {
                // A chunk's own size and type take 6 bytes, so less cannot be, and a size of 0
                // would leave the walk standing on the same chunk.
                ASSERT_GE(u32(file, chunk), 6u);
                chunk += u32(file, chunk);
            }
            EXPECT_EQ(chunk, at + size) << "frame " << frames + 1 << ": its chunks fill it";
            at += size;
            ++frames;
        }
        EXPECT_EQ(at, file.size());
        EXPECT_EQ(frames, c.frame_count + 1);
    }
}

}  // namespace
