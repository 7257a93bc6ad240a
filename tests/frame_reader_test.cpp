// Opening a file, reading one frame, and walking its chunks.
#include <gtest/gtest.h>

#include "fli/errval.h"
#include "fli/flinext.h"
#include "fli/flirecs.h"
#include "fli/openfli.h"
#include "fli/uncompfl.h"
#include "fli_fixtures.h"
#include "machine/vgastatus.h"
#include "pc/dosfile.h"
#include "pc/vgavars.h"
#include "test_machine.h"

namespace {

using testing_support::TempFile;
using testing_support::TestMachine;
using writer::Bytes;

constexpr std::uint8_t kDosAllocate = 0x48;  // counting these counts the frame buffers taken

// frame_count goes into the header as given and is not taken from frames, so a caller that stores
// two frames has to pass 2 itself.
Bytes with_header(const std::vector<Bytes>& frames, std::int16_t frame_count = 1)
{
    std::vector<Bytes> parts = {writer::header(frame_count, 0)};
    parts.insert(parts.end(), frames.begin(), frames.end());
    return testing_support::concat(parts);
}

// A frame with one chunk that sets pixel 0 to `colour`, and nothing else.
Bytes marker_frame(std::uint8_t colour)
{
    Bytes lc = {0, 0, 1, 0, 1, 0, 1, colour};  // line 0, 1 line, 1 packet: skip 0, literal of 1
    return writer::frame({writer::chunk(writer::kLc, lc)});
}

// Opens the file and leaves it positioned at the first frame.
Dfile open_fli(const TempFile& file)
{
    // The header record lives only until this function returns. The result is either a positive
    // handle or an error code, and the cast keeps both, so tests can compare it with
    // ERR_WRONG_TYPE or require it to be above 0.
    StackRecord head(sizeof(Flihead));
    return static_cast<Dfile>(fli_open(testing_support::put_name(file.path()), head.at()));
}

// Places simulated time outside a retrace, so that a retrace wait shows as time passing.
void leave_retrace(TestMachine& m)
{
    // A clock that is already outside a retrace is not moved at all.
    while (machine::in_retrace(m.time.now()))
        m.time.advance(10'000);
}

TEST(FliOpen, RefusesWhatIsNotAFliFile)
{
    Bytes good = writer::header(1, 0);
    Bytes swapped = good;
    // Bytes 4 and 5 hold the file type. Swapping them keeps the full 128-byte length, so this case
    // can fail only on the type, while the 127-byte case is one byte too short.
    std::swap(swapped[4], swapped[5]);
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        // clang-format off
        {"empty", {}},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 127)},
        {"type bytes in the other order", swapped},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        TempFile file(c.bytes);
        EXPECT_EQ(open_fli(file), ERR_WRONG_TYPE);
        // The caller gets an error code instead of a handle and so has nothing to close; fli_open
        // must have closed the file itself.
        EXPECT_EQ(m.pc.dos().open_files(), 0);
    }
}

TEST(FliOpen, MissingFileIsNotFound)
{
    TestMachine m;
    StackRecord head(sizeof(Flihead));
    EXPECT_EQ(fli_open(testing_support::put_name("/nonexistent/vumo.fli"), head.at()), ERR_NOT_FOUND);
    EXPECT_EQ(m.pc.dos().open_files(), 0);
}

TEST(FliOpen, GoodHeaderLeavesFileAtFirstFrame)
{
    TestMachine m;
    TempFile file(writer::header(3, 7));
    StackRecord head(sizeof(Flihead));
    Errval f = fli_open(testing_support::put_name(file.path()), head.at());
    ASSERT_GT(f, 0);
    // The header takes 128 bytes, so the next read starts exactly on the first frame. The other
    // tests rely on this position.
    EXPECT_EQ(dos_tell(f), 128);
    auto h = far_load<Flihead>(head.at());
    EXPECT_EQ(h.frame_count, 3);
    EXPECT_EQ(h.speed, 7);
}

// Every way a frame can fail, with what it leaves behind.
TEST(FrameReader, FailuresLeaveDisplayAndHeapAsTheyWere)
{
    Bytes marker = marker_frame(0x42);
    // The marker frame is 16 bytes of frame header, 6 of chunk header and 8 of data, 30 in total.
    // Cutting one byte leaves the stored size at 30, so the reader asks for 14 data bytes and gets
    // 13.
    Bytes cut_data(marker.begin(), marker.end() - 1);
    // The size of 24 matches the 16-byte header plus 8 data bytes, which leaves the type as the
    // only thing wrong.
    Bytes bad_magic = writer::frame_raw(24, 0xF1FB, 1, Bytes(8, 0));
    struct Case {
        const char* name;
        Bytes frame;
        bool no_memory;
        Errval expected;
        // A short read still moves the file: the frame cut to 10 bytes ends at 10 and the one cut
        // to 29 ends at 29. A frame refused after its header was read stands at 16.
        std::int32_t position;  // where the file stands afterwards, from the first frame
        // Counts requests, not successes, so the request that fails for lack of memory counts as
        // 1. A size of 65552 means 65536 data bytes, one above the limit, and is refused before
        // memory is requested, hence 0.
        int buffers_taken;
    } cases[] = {
        // clang-format off
        {"cut inside the frame header", Bytes(marker.begin(), marker.begin() + 10), false, ERR_SHORT_READ, 10, 0},
        {"wrong frame type", bad_magic, false, ERR_DAMAGED, 16, 0},
        {"no memory for the data", marker, true, ERR_NO_MEMORY, 16, 1},
        {"cut inside the data", cut_data, false, ERR_SHORT_READ, static_cast<std::int32_t>(cut_data.size()), 1},
        {"size below 16", writer::frame_raw(10, FRAME_MAGIC, 1, Bytes(20, 0)), false, ERR_SHORT_READ, 16, 1},
        {"data above 65535 bytes", writer::frame_raw(65552, FRAME_MAGIC, 1, Bytes(100, 0)), false, ERR_DAMAGED, 16, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        zo_init_colors();
        TempFile file(with_header({c.frame}));
        Dfile f = open_fli(file);
        ASSERT_GT(f, 0);
        // Set only after the file is open, so the failure can hit nothing but the frame read.
        if (c.no_memory)
            m.pc.heap().fail_from(1);
        auto before = testing_support::video_picture();
        auto dac_before = m.pc.dac().colors();
        EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 1), c.expected);
        EXPECT_EQ(testing_support::video_picture(), before);
        EXPECT_EQ(m.pc.dac().colors(), dac_before);
        EXPECT_EQ(dos_tell(f), 128 + c.position);
        EXPECT_EQ(m.pc.dos().calls(kDosAllocate), c.buffers_taken);
        // Whatever buffer was taken must be given back on the error paths too.
        EXPECT_EQ(m.pc.heap().blocks_in_use(), 0u);
        EXPECT_EQ(m.pc.dos().open_files(), 1);  // the caller closes it
    }
}

TEST(FrameReader, EmptyFrameTakesNoBufferAndWaitsForNothing)
{
    TestMachine m;
    leave_retrace(m);
    TempFile file(with_header({writer::empty_frame(), marker_frame(0x42)}, 2));
    Dfile f = open_fli(file);
    std::int64_t before = m.time.now();
    EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 1), ERR_NONE);
    EXPECT_EQ(m.time.now(), before);
    EXPECT_EQ(m.pc.dos().calls(kDosAllocate), 0);
    // The second read succeeds only if the empty frame left the file exactly at the next frame
    // header.
    EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 1), ERR_NONE);
    EXPECT_EQ(testing_support::video_picture()[0], 0x42);
}

TEST(FrameReader, NoChunksStillReadsDataAndWaitsForRetrace)
{
    TestMachine m;
    leave_retrace(m);
    // A black chunk would clear the screen if it were decoded, so the 0x11 fill surviving shows
    // that a count of 0 or -1 decodes nothing.
    Bytes data = writer::chunk(writer::kBlack, {});
    for (std::int16_t count : {std::int16_t{0}, std::int16_t{-1}}) {
        SCOPED_TRACE(count);
        far_fill(machine::kVideo, 64000, 0x11);
        TempFile file(
            with_header({writer::frame_raw(static_cast<std::uint32_t>(16 + data.size()), FRAME_MAGIC, count, data)}));
        Dfile f = open_fli(file);
        EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 1), ERR_NONE);
        EXPECT_TRUE(machine::in_retrace(m.time.now()));
        EXPECT_EQ(testing_support::video_picture()[0], 0x11);
        EXPECT_EQ(m.pc.heap().blocks_in_use(), 0u);
        dos_close(f);
        // Both rounds share one machine and the read ends inside a retrace. Without this step the
        // second round would start there, and the check for a retrace would prove nothing.
        leave_retrace(m);
    }
}

TEST(FrameReader, ColoursGoToTheDacOnlyWhenAsked)
{
    // One packet skips 3 colours and sets 2, which uses the values 1 to 6; the last three bytes
    // lie beyond its count. At three bytes per colour, colour 3 starts at offset 9 and colour 4
    // ends before offset 15, the range compared below.
    Bytes body = {1, 0, 3, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // colours 3 and 4
    Bytes frame = writer::frame({writer::chunk(writer::kColor, body)});
    for (Boolean colors : {Boolean{0}, Boolean{1}}) {
        SCOPED_TRACE(colors);
        TestMachine m;
        zo_init_colors();
        leave_retrace(m);
        TempFile file(with_header({frame}));
        Dfile f = open_fli(file);
        auto dac_before = m.pc.dac().colors();
        std::int64_t before = m.time.now();
        EXPECT_EQ(fli_read_display_frame(f, &zo_screen, colors), ERR_NONE);
        // The colour map in memory is updated in both rounds; the flag decides only whether the
        // DAC follows and whether time passes in waiting.
        auto map = testing_support::colour_map(zo_colors);
        EXPECT_EQ(Bytes(map.begin() + 9, map.begin() + 15), Bytes({1, 2, 3, 4, 5, 6}));
        auto dac = m.pc.dac().colors();
        if (colors) {
            EXPECT_EQ(Bytes(dac.begin() + 9, dac.begin() + 15), Bytes({1, 2, 3, 4, 5, 6}));
            EXPECT_GT(m.time.now(), before);
        } else {
            EXPECT_EQ(dac, dac_before);
            EXPECT_EQ(m.time.now(), before);
        }
    }
}

TEST(ChunkWalk, StepsOverKindsItDoesNotDraw)
{
    for (int type : {0, 14, 17, 0xFFFF}) {
        SCOPED_TRACE(type);
        TestMachine m;
        TempFile file(with_header({writer::frame({writer::chunk(static_cast<std::uint16_t>(type), Bytes(40, 0x77)),
                                                  writer::chunk(writer::kLc, {0, 0, 1, 0, 1, 0, 1, 0x42})})}));
        Dfile f = open_fli(file);
        EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 0), ERR_NONE);
        // Pixel 0 shows that the walk stepped over the 46 bytes of the first chunk and reached the
        // second. Pixel 1 staying 0 shows that the 0x77 filler was not drawn.
        EXPECT_EQ(testing_support::video_picture()[0], 0x42);
        EXPECT_EQ(testing_support::video_picture()[1], 0);
    }
}

TEST(ChunkWalk, MovesOnlyByEachChunksSize)
{
    // A chunk of size 0 is found again and again, so the chunk behind it is never reached.
    Bytes zero_size = {0, 0, 0, 0, 14, 0};
    Bytes black = writer::chunk(writer::kBlack, {});
    Bytes data = testing_support::concat({zero_size, black});
    TestMachine m;
    far_fill(machine::kVideo, 64000, 0x11);
    // The count of 5 is what ends this walk: five steps of size 0 stay at offset 0, and the black
    // chunk at offset 6 would have cleared the 0x11 fill.
    TempFile file(with_header({writer::frame_raw(static_cast<std::uint32_t>(16 + data.size()), FRAME_MAGIC, 5, data)}));
    Dfile f = open_fli(file);
    EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 0), ERR_NONE);
    EXPECT_EQ(testing_support::video_picture()[0], 0x11);
}

TEST(ChunkWalk, EndsWhereTheFrameDataEnds)
{
    // More chunks counted than stored, a chunk whose size reaches past the data, and a tail too
    // short for a chunk header: only what lies inside the data is decoded.
    Bytes lc = writer::chunk(writer::kLc, {0, 0, 1, 0, 1, 0, 1, 0x42});
    Bytes overlong = lc;
    // The size is stored low byte first, so these two bytes make it 0x7FFF, or 32767, in a chunk
    // that really has 14 bytes.
    overlong[0] = 0xFF;
    overlong[1] = 0x7F;
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        // clang-format off
        {"count above the chunks stored", lc},
        {"size past the data", testing_support::concat({lc, overlong})},
        {"tail shorter than a header", testing_support::concat({lc, Bytes{5, 0, 0}})},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        // The count of 100 is far above what is stored in each case, so the end of the data has to
        // stop the walk, not the count.
        TempFile file(
            with_header({writer::frame_raw(static_cast<std::uint32_t>(16 + c.data.size()), FRAME_MAGIC, 100, c.data)}));
        Dfile f = open_fli(file);
        EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 0), ERR_NONE);
        EXPECT_EQ(testing_support::video_picture()[0], 0x42);
        EXPECT_EQ(testing_support::video_picture()[1], 0);
    }
}

TEST(FrameReader, LargestFrameIsDecoded)
{
    // 65535 bytes of data: a copy of a whole picture and a skipped chunk that fills the rest.
    Bytes picture(64000);
    // The values wrap at 256 while a step of 7 keeps neighbours different, so a shifted or cut
    // copy would not compare equal.
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 7);
    Bytes copy = writer::chunk(writer::kCopy, picture);
    // The copy chunk takes 64006 bytes, which leaves 1523 for the filler's body after its own
    // 6-byte header.
    Bytes filler = writer::chunk(14, Bytes(65535 - copy.size() - 6, 0xAB));
    Bytes frame = writer::frame({copy, filler});
    // 16 header bytes plus 65535 of data: the largest size accepted, one below the 65552 that the
    // failure test expects to be refused.
    ASSERT_EQ(frame.size(), 65551u);
    TestMachine m;
    TempFile file(with_header({frame}));
    Dfile f = open_fli(file);
    EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 1), ERR_NONE);
    EXPECT_EQ(testing_support::video_picture(), picture);
    EXPECT_EQ(m.pc.heap().blocks_in_use(), 0u);
}

}  // namespace
