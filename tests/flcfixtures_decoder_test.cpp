// The hand-worked FLC fixtures through the decoding API: each chunk case as frame 2 of a small
// file whose frame 1 is the picture before it, and each whole file frame by frame, with what the
// read after the last listed frame gives.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "flc_fixtures.h"

namespace {

using namespace flc_fixtures;

// The switch has no default, so a compiler can warn when an Outcome is added. The whole-file test
// deals with a refusal at open before it would come here.
vumo::Errval code_of(Outcome outcome)
{
    switch (outcome) {
    case Outcome::kShown: return 0;
    case Outcome::kFileTooShort: return -8;
    case Outcome::kDamaged: return -6;
    case Outcome::kRefusedAtOpen: break;
    }
    return 1;  // no single code: the message names the field
}

// Sizes count the header they stand in, 6 bytes here and 16 in frame_of: a body of 4 bytes gives a
// size of 10.
Bytes chunk(std::uint16_t type, const Bytes& body)
{
    return cat({le32(static_cast<std::uint32_t>(body.size() + 6)), le16(type), body});
}

Bytes frame_of(const std::vector<Bytes>& chunks)
{
    Bytes data = cat(chunks);
    return flc_frame(static_cast<std::uint32_t>(data.size() + 16), static_cast<unsigned>(chunks.size()), data);
}

// Checks the listed colours alone. The three components lie together, so colour 2 is at 6, 7 and
// 8.
void expect_colours(const vumo::Frame& frame, const std::vector<Colour>& colours)
{
    for (const Colour& c : colours) {
        auto at = static_cast<std::size_t>(3 * c.index);
        EXPECT_EQ(frame.colours[at], c.r) << "colour " << c.index;
        EXPECT_EQ(frame.colours[at + 1], c.g) << "colour " << c.index;
        EXPECT_EQ(frame.colours[at + 2], c.b) << "colour " << c.index;
    }
}

TEST(FlcFixtures, EachChunkDrawsWhatTheTableSays)
{
    for (const ChunkCase& c : chunk_cases()) {
        SCOPED_TRACE(c.name);
        // A case without a picture before it starts from colour 0 everywhere.
        Bytes before = c.before.empty() ? Bytes(static_cast<std::size_t>(c.width * c.height), 0) : c.before;
        HeaderFields fields;
        fields.frames = 2;
        fields.width = static_cast<unsigned>(c.width);
        fields.height = static_cast<unsigned>(c.height);
        // Frame 1 is a plain COPY, so the picture that the tested chunk works on does not hang on
        // any packed form.
        Bytes file = flc_file(fields, {}, {frame_of({chunk(16, before)}), frame_of({chunk(c.type, c.body)})});
        vumo::Animation animation = vumo::Animation::from_bytes(file);
        ASSERT_TRUE(animation.ok()) << animation.status().message;
        const vumo::Frame* first = animation.next();
        ASSERT_NE(first, nullptr);
        // A copy, taken before the next call can change what `first` points to; the untouched
        // colours are compared with it below.
        std::array<std::uint8_t, 768> colours_before = first->colours;
        const vumo::Frame* second = animation.next();
        EXPECT_EQ(animation.status().code, code_of(c.outcome)) << animation.status().message;
        // The table gives no picture for a damaged chunk, so the status is the whole check.
        if (c.outcome != Outcome::kShown)
            continue;
        ASSERT_NE(second, nullptr);
        // Chunks of colours have no picture in the table; the checks after this one are theirs.
        if (!c.after.empty()) {
            EXPECT_EQ(second->pixels, c.after);
        }
        expect_colours(*second, c.colours);
        for (int index : c.untouched)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(second->colours[static_cast<std::size_t>(3 * index + k)],
                          colours_before[static_cast<std::size_t>(3 * index + k)])
                    << "colour " << index;
    }
}

TEST(FlcFixtures, EachFileShowsItsFramesAndEndsAsTheTableSays)
{
    for (const FileCase& c : file_cases()) {
        SCOPED_TRACE(c.name);
        // Two passes reach the ring frame where the table lists it.
        vumo::Animation animation = vumo::Animation::from_bytes(c.bytes, 2);
        // The code is not compared here: a refusal can have more than one, so the message is
        // searched for the field at fault.
        if (c.then == Outcome::kRefusedAtOpen) {
            EXPECT_FALSE(animation.ok());
            EXPECT_NE(std::string(animation.status().message).find(c.field), std::string::npos)
                << animation.status().message;
            EXPECT_EQ(animation.next(), nullptr);
            continue;
        }
        ASSERT_TRUE(animation.ok()) << animation.status().message;
        EXPECT_EQ(animation.width(), c.width);
        EXPECT_EQ(animation.height(), c.height);
        EXPECT_EQ(animation.frame_count(), c.frame_count);
        EXPECT_EQ(animation.pause_milliseconds(), static_cast<std::int64_t>(c.speed_ms));
        // The table lists frames in playing order, so a ring frame comes after the last numbered
        // one.
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE(i);
            const vumo::Frame* frame = animation.next();
            ASSERT_NE(frame, nullptr) << animation.status().message;
            EXPECT_EQ(frame->pixels, c.frames[i].picture);
            expect_colours(*frame, c.frames[i].colours);
        }
        // After the last good frame the fault must show as null and as its code together. A file
        // that reads whole is not asked for more, since its second pass could go on with frame 2.
        if (c.then != Outcome::kShown) {
            EXPECT_EQ(animation.next(), nullptr);
            EXPECT_EQ(animation.status().code, code_of(c.then)) << animation.status().message;
        }
    }
}

}  // namespace
