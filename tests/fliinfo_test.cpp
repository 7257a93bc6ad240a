// vumo-fliinfo's inspection on the hand-written FLC fixtures and on files from the writer: the
// frames, chunks and offsets each holds, what each chunk changed, and for each kind of damage
// the frame, offset and words of the first fault; then the JSON writer's strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flc_fixtures.h"
#include "tools/fliinfo/inspection.h"
#include "tools/fliinfo/json.h"
#include "tools/writer/flc_writer.h"

namespace {

using namespace flc_fixtures;
using fliinfo::ChunkFacts;
using fliinfo::FrameFacts;

// Everything a report is told, kept.
struct Kept : fliinfo::Report {
    // Copies in the order told, so index i holds the frame numbered i + 1; where there is a ring
    // frame, it comes last, after the numbered ones.
    std::vector<FrameFacts> frames;
    fliinfo::Summary summary;
    // Stays empty for a whole file, so tests must check that it holds a value before reading
    // through it.
    std::optional<fliinfo::FaultFacts> fault;
    void file(const fliinfo::FileFacts&) override {}
    void frame(const FrameFacts& f) override { frames.push_back(f); }
    void end(const fliinfo::FileFacts&, const fliinfo::Summary& s, const std::optional<fliinfo::FaultFacts>& f) override
    {
        summary = s;
        fault = f;
    }
};

struct Inspected {
    // What fliinfo::inspect returned: true for a file without damage. It has no value until
    // inspect() below assigns it.
    bool whole;
    Kept kept;
};

// Opens the bytes in memory and runs one inspection, leaving the comparing budget at its default.
// The budget test needs its own value and so calls fliinfo::inspect directly.
Inspected inspect(const Bytes& bytes)
{
    Inspected out;
    auto length = static_cast<std::int64_t>(bytes.size());
    decoder::Decoder decoder = decoder::Decoder::open_bytes(bytes, 2);
    out.whole = fliinfo::inspect(decoder, "fixture", length, out.kept);
    return out;
}

const FileCase& file_case(const std::string& name)
{
    // Built once, on the first call, and kept until the program ends, so the references handed out
    // stay valid and tests may hold them.
    static const std::vector<FileCase> cases = file_cases();
    for (const FileCase& c : cases)
        if (name == c.name)
            return c;
    // A misspelt fixture name ends the test with an exception that shows the name, rather than
    // comparing against some other file.
    throw std::invalid_argument("no fixture " + name);
}

// A chunk as the table below writes it: type, offset, size.
struct Chunk {
    std::uint16_t type;
    // Counted from the start of the file, not of the frame: frame 1 at 128 has its first chunk at
    // 144, after the 16-byte frame header.
    std::int64_t offset;
    std::uint32_t size;
    // True for a chunk that lies before the frame's own header. It is listed with the frame but
    // its bytes are not part of the frame's size.
    bool prefix = false;
};
struct ExpectedFrame {
    int number;
    std::int64_t offset;
    std::uint32_t size;
    std::vector<Chunk> chunks;
};

TEST(FliInfo, FixtureFilesGiveTheirFramesChunksAndOffsets)
{
    // frame_12 (40 bytes: COLOR_256 of 16, COPY of 8), frame_13 and ring_12 (30 bytes: DELTA_FLC of 14).
    const std::vector<ExpectedFrame> two_frames = {
        {1, 128, 40, {{4, 144, 16}, {16, 160, 8}}}, {2, 168, 30, {{7, 184, 14}}}, {3, 198, 30, {{7, 214, 14}}}};
    // Sizes and offsets in each row must add up. In the row with unknown chunks, 16 + 21 + 10 + 8
    // gives a frame of 55 bytes, and 128 + 55 puts the next at 183. With the prefix chunk, frame 1
    // starts at 128 + 24 = 152 and still has 40 bytes. In the last row the chunk's 66,006 bytes do
    // not fit in 16 bits: a size cut to them would read as 470.
    const struct {
        const char* fixture;
        std::vector<ExpectedFrame> frames;
    } cases[] = {
        {"two frames and the ring frame", two_frames},
        {"oframes of 0: frame 1 at 128, frame 2 after it", two_frames},
        // The 24-byte prefix chunk at 128, which oframe1 points past, is told with frame 1.
        {"a prefix chunk before frame 1, oframes past it",
         {{1, 152, 40, {{0xF100, 128, 24, true}, {4, 168, 16}, {16, 184, 8}}},
          {2, 192, 30, {{7, 208, 14}}},
          {3, 222, 30, {{7, 238, 14}}}}},
        {"a prefix chunk between frames is skipped by its size",
         {{1, 128, 40, {{4, 144, 16}, {16, 160, 8}}},
          {2, 192, 30, {{0xF100, 168, 24, true}, {7, 208, 14}}},
          {3, 222, 30, {{7, 238, 14}}}}},
        {"a padded chunk: the next starts at its start plus its size",
         {{1, 128, 39, {{16, 144, 10}, {4, 154, 13}}}, {2, 167, 16, {}}}},
        {"unknown chunks and a postage stamp are skipped by their size",
         {{1, 128, 55, {{18, 144, 21}, {0x5A5A, 165, 10}, {16, 175, 8}}}, {2, 183, 16, {}}}},
        {"chunk sizes of 32 bits", {{1, 128, 66022, {{16, 144, 66006}}}, {2, 66150, 16, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        Inspected got = inspect(file_case(c.fixture).bytes);
        EXPECT_TRUE(got.whole);
        // An assertion that stops the test, since the loop below indexes the kept frames by the
        // expected count. The chunk count further down is asserted for the same reason.
        ASSERT_EQ(got.kept.frames.size(), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const FrameFacts& f = got.kept.frames[i];
            const ExpectedFrame& e = c.frames[i];
            SCOPED_TRACE("frame " + std::to_string(e.number));
            EXPECT_EQ(f.number, e.number);
            // Every row ends with its ring frame, so the flag must be set on the last frame and on
            // no other.
            EXPECT_EQ(f.ring, i + 1 == c.frames.size());
            EXPECT_EQ(f.offset, e.offset);
            EXPECT_EQ(f.size, e.size);
            ASSERT_EQ(f.chunks.size(), e.chunks.size());
            for (std::size_t k = 0; k < e.chunks.size(); ++k) {
                EXPECT_EQ(f.chunks[k].type, e.chunks[k].type) << "chunk " << k;
                EXPECT_EQ(f.chunks[k].offset, e.chunks[k].offset) << "chunk " << k;
                EXPECT_EQ(f.chunks[k].size, e.chunks[k].size) << "chunk " << k;
                EXPECT_EQ(f.chunks[k].prefix, e.chunks[k].prefix) << "chunk " << k;
            }
        }
    }
}

TEST(FliInfo, EachChunkTellsWhatItChanged)
{
    Inspected got = inspect(file_case("two frames and the ring frame").bytes);
    ASSERT_EQ(got.kept.frames.size(), 3u);
    // Frame 1: COLOR_256 sets colours 1 and 2; COPY draws 01 02 over the black picture.
    EXPECT_EQ(got.kept.frames[0].change.colours, 2);
    const ChunkFacts& colours = got.kept.frames[0].chunks[0];
    EXPECT_EQ(colours.change.colours, 2);
    // A change of colours alone counts as empty here: colours is 2 while no pixel of the picture
    // differs.
    EXPECT_TRUE(colours.change.empty());
    const fliinfo::Change& copy = got.kept.frames[0].chunks[1].change;
    EXPECT_EQ(copy.colours, 0);
    // The picture before frame 1 is all 0, so both 01 and 02 differ from it.
    EXPECT_EQ(copy.pixels, 2);
    EXPECT_EQ(copy.lines, 1);
    EXPECT_EQ((std::vector{copy.left, copy.top, copy.width, copy.height}), (std::vector{0, 0, 2, 1}));
    // Frame 2's DELTA_FLC turns 01 02 into 01 03: one pixel, at 1,0; the ring frame turns it back.
    for (std::size_t i : {1u, 2u}) {
        // The box is read from the frame and the pixel count from its only chunk, so both levels
        // of the report are checked.
        const fliinfo::Change& delta = got.kept.frames[i].change;
        EXPECT_EQ(got.kept.frames[i].chunks[0].change.pixels, 1);
        EXPECT_EQ((std::vector{delta.left, delta.top, delta.width, delta.height}), (std::vector{1, 0, 1, 1}));
    }
    // Frame 2 starts when frame 1's 50 ms are over. The pass below is 100 ms, two frames of 50;
    // the ring frame adds no time.
    EXPECT_EQ(got.kept.frames[1].start_ms, 50);
    EXPECT_EQ(got.kept.summary.ring, fliinfo::Ring::kSeamless);
    EXPECT_EQ(got.kept.summary.colours_used, 3);  // 1, 2 and 3
    // A frame number counted from 1, not an index: frame 1 has 40 bytes, the other two 30 each.
    EXPECT_EQ(got.kept.summary.largest_frame, 1);
    EXPECT_EQ(got.kept.summary.pass_ms, 100);
    EXPECT_EQ(got.kept.summary.bytes_after, 0);
    // Bytes after the ring frame are counted and left unread: the file is still whole.
    Inspected longer = inspect(cat({file_case("two frames and the ring frame").bytes, Bytes(5, 0xEE)}));
    EXPECT_TRUE(longer.whole);
    // The ring frame ends at 198 + 30 = 228 and the file now at 233.
    EXPECT_EQ(longer.kept.summary.bytes_after, 5);
}

TEST(FliInfo, PastTheComparingBudgetChangesAreNotMeasured)
{
    // Each chunk that draws compares the 2-pixel picture: frames 1 and 2 fit in 4 bytes, the
    // ring frame's delta does not.
    Kept kept;
    const Bytes& bytes = file_case("two frames and the ring frame").bytes;
    decoder::Decoder decoder = decoder::Decoder::open_bytes(bytes, 2);
    // The last argument is the budget in bytes. COPY in frame 1 takes 2 of the 4, the delta in
    // frame 2 the other 2, and nothing is left for the ring frame; COLOR_256 takes none. Running
    // out is not damage, so the result is still true.
    EXPECT_TRUE(fliinfo::inspect(decoder, "fixture", static_cast<std::int64_t>(bytes.size()), kept, 4));
    ASSERT_EQ(kept.frames.size(), 3u);
    EXPECT_TRUE(kept.frames[1].change.measured);
    EXPECT_EQ(kept.frames[1].chunks[0].change.pixels, 1);
    EXPECT_FALSE(kept.frames[2].change.measured);
    EXPECT_FALSE(kept.frames[2].chunks[0].change.measured);
    // A single unmeasured frame is enough to clear this flag, while measured_frames still counts
    // the two that were compared.
    EXPECT_FALSE(kept.summary.changes_measured);
    EXPECT_EQ(kept.summary.measured_frames, 2);
    EXPECT_EQ(kept.summary.ring, fliinfo::Ring::kSeamless);  // told by the whole pictures, not the changes
}

// The bytes of a FLI file: the FLC fixture's header with FLI's type word.
Bytes as_fli(Bytes bytes)
{
    // The type word is at byte 4, low byte first, so this turns 0xAF12 into 0xAF11. The argument
    // is a copy, and the caller's bytes keep their FLC type.
    bytes[4] = 0x11;
    return bytes;
}

TEST(FliInfo, EachKindOfDamageGivesItsFrameOffsetAndWords)
{
    HeaderFields one, two;
    two.frames = 2;
    // Takes the header by value and returns the changed copy, so a row can alter its oframes while
    // the other rows still get the same header.
    auto with = [](HeaderFields f, auto change) {
        change(f);
        return f;
    };
    // Held in a variable because the row that cuts it short needs both iterators from the same
    // vector. It keeps 20 of the 30 bytes, so the file ends at 168 + 20 = 188 instead of 198.
    const Bytes thirteen = frame_13();
    // Offsets follow from the fixtures: ten stray bytes after frame 1 start at 128 + 40 = 168 and
    // end at 178, short of the 184 a frame header needs. The undefined word is the bytes 00 40,
    // read as 0x4000, whose top two bits are 01. Rows with both oframes at 0 have frame 1 looked
    // for right after the 128-byte header, so what stands there is met first.
    const struct {
        const char* name;
        Bytes bytes;
        int frame;  // 0: the header
        // Where the faulty chunk or frame starts, or the place the header gives for it; -1 when
        // the header itself is refused.
        std::int64_t offset;
        std::string message;
    } cases[] = {
        // clang-format off
        {"a chunk below its header", file_case("a chunk size below 6 is damage").bytes, 1, 144,
         "File internally damaged: frame 1 has a chunk at byte 144 of 4 bytes, less than its 6-byte header"},
        {"a chunk past its frame", file_case("a chunk that runs past its frame is damage").bytes, 1, 144,
         "File internally damaged: frame 1 has a chunk at byte 144 of 9 bytes, where 8 are left in the frame"},
        {"a frame header of another type", file_case("a frame header of another type is damage; frame 1 stays shown").bytes,
         2, 168, "File internally damaged: frame 2 at byte 168 has the type 0x1234 where a frame's is 0xF1FA"},
        {"the file ends inside a frame", file_case("the file ends inside frame 2: File too short after frame 1").bytes, 2,
         168, "File too short: frame 2 ends at byte 198, the file at 188"},
        {"oframe2 outside the file", file_case("an oframe2 outside the file fails only at frame 2").bytes, 2, 5000,
         "File internally damaged: frame 2 is not where the header says: it says byte 5,000, the file ends at 228"},
        {"DELTA_FLC's undefined word",
         flc_file(one, {}, {flc_frame(26, 1, hex("0A 00 00 00  07 00   01 00  00 40")), empty_frame()}), 1,
         144, "File internally damaged: frame 1 has a DELTA_FLC chunk at byte 144 with a word that means nothing (top bits 01)"},
        {"a frame of another variant",
         flc_file(with(one, [](HeaderFields& f) { f.oframe1 = f.oframe2 = 0; }), {}, {flc_frame(16, 0, {}, 0xF1FB)}), 1, 128,
         "File internally damaged: frame 1 at byte 128 holds a table of another variant of the format (type 0xF1FB)"},
        {"a prefix chunk below its header",
         flc_file(with(one, [](HeaderFields& f) { f.oframe1 = f.oframe2 = 0; }), hex("03 00 00 00  00 F1"),
                  {frame_12()}),
         1, 128, "File internally damaged: frame 1 has a prefix chunk before it at byte 128 of 3 bytes, less than its 6-byte header"},
        {"bytes after the last frame that are no ring frame", cat({flc_file(one, {}, {frame_12()}), Bytes(10, 0)}),
         2, 168,
         "File too short: frame 2 (the ring frame) begins at byte 168, and the file ends inside its 16-byte header, at byte 178"},
        {"FLI: a frame larger than the player's buffer", as_fli(flc_file(one, {}, {flc_frame(70000, 0, {})})), 1, 128,
         "File internally damaged: frame 1 at byte 128 is 70,000 bytes, more than the 65,551 a FLI frame can hold"},
        {"FLI: a frame smaller than its header", as_fli(flc_file(one, {}, {flc_frame(10, 0, {})})), 1, 128,
         "File too short: frame 1 at byte 128 gives its size as 10 bytes, less than its 16-byte header"},
        {"FLI: the file ends inside frame 2", as_fli(flc_file(two, {}, {frame_12(), Bytes(thirteen.begin(), thirteen.begin() + 20)})),
         2, 168, "File too short: frame 2 ends at byte 198, the file at 188"},
        {"width 0", file_case("width 0 is refused at open").bytes, 0, -1, "Not correct type of file: its width is 0"},
        {"another type word", cat({hex("00 00 00 00  34 12"), Bytes(122, 0)}), 0, -1,
         "Not correct type of file: its type word is 0x1234, neither FLI's 0xAF11 nor FLC's 0xAF12"},
        {"shorter than a header", Bytes(100, 0), 0, -1,
         "Not correct type of file: its 100 bytes are too few for the 128-byte header"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Inspected got = inspect(c.bytes);
        EXPECT_FALSE(got.whole);
        // Must stop the test when there is no fault, because the lines below read through the
        // optional.
        ASSERT_TRUE(got.kept.fault);
        EXPECT_EQ(got.kept.fault->message, c.message);
        EXPECT_EQ(got.kept.fault->frame, c.frame);
        EXPECT_EQ(got.kept.fault->offset, c.offset);
        // Frames before the fault count as good: 0 for a fault in frame 1, 1 for frame 2. A header
        // fault has frame 0 and is handled apart, as 0 - 1 would expect -1.
        EXPECT_EQ(got.kept.summary.good_frames, c.frame == 0 ? 0 : std::min(c.frame - 1, 1));
    }
}

// What other writers put into their files, through the project's writer: a prefix chunk, a
// postage stamp, unknown and padded chunks, oframes of 0, and every pixel chunk of the variant.
TEST(FliInfo, WriterFixturesListTheirChunksFrameAfterFrame)
{
    writer::FlcSettings settings;
    settings.size = {5, 3};
    settings.prefix_chunk = settings.postage_stamp = settings.pad_chunks = settings.zero_oframes = true;
    settings.unknown_chunk = 0x5A5A;
    using F = writer::PixelForm;
    // One form per frame in this order; the sixth falls to the ring frame, which the writer adds
    // after the five pictures.
    settings.forms = {F::kCopy, F::kByteRun, F::kDeltaFli, F::kDeltaFlc, F::kBlack, F::kSmallest};
    std::vector<writer::Picture> pictures;
    std::vector<writer::Palette> palettes;
    for (int i = 0; i < 5; ++i) {
        // Neighbouring pictures differ in all 15 pixels, so each delta frame has something to
        // draw: pixel 0 goes from 9 to 2 and pixel 1 from 1 to 9 between the first two.
        writer::Picture picture(15, static_cast<std::uint8_t>(i + 1));
        if (i == 4)
            picture.assign(15, 0);  // BLACK can say it
        else
            picture[static_cast<std::size_t>(i)] = 9;
        pictures.push_back(picture);
        // 256 colours of 3 bytes, all set to i. Each palette differs from the one before, and a
        // colour chunk (type 4) is expected in each of the five frames.
        palettes.push_back(writer::Palette(768, static_cast<std::uint8_t>(i)));
    }
    Inspected got = inspect(writer::flc_animation(settings, pictures, palettes));
    EXPECT_TRUE(got.whole);
    // Five pictures and the ring frame. The loop below reads frames[i + 1] up to index 5, so a
    // shorter list must stop the test here.
    ASSERT_EQ(got.kept.frames.size(), 6u);
    // The last type in each row is the pixel chunk of the form asked for: 16, 15, 12, 7 and 13.
    // The prefix chunk and the postage stamp (18) come with frame 1 only, the unknown chunk with
    // all five.
    const std::vector<std::vector<std::uint16_t>> types = {
        {0xF100, 18, 4, 0x5A5A, 16}, {4, 0x5A5A, 15}, {4, 0x5A5A, 12}, {4, 0x5A5A, 7}, {4, 0x5A5A, 13}};
    for (std::size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const FrameFacts& f = got.kept.frames[i];
        std::vector<std::uint16_t> seen;
        for (const ChunkFacts& c : f.chunks)
            seen.push_back(c.type);
        EXPECT_EQ(seen, types[i]);
        // The chunks lie one after another from the frame's header to its end, padded or not.
        std::int64_t at = f.offset + 16;
        for (const ChunkFacts& c : f.chunks) {
            // It lies before the frame's offset, so counting it would shift the walk away from the
            // chunks inside the frame.
            if (c.prefix)
                continue;
            EXPECT_EQ(c.offset, at);
            at += c.size;
        }
        // Padding is counted in the chunk sizes, so the walk must end exactly at the frame's end,
        // with no gap and no overrun.
        EXPECT_EQ(at, f.offset + f.size);
        EXPECT_EQ(got.kept.frames[i + 1].offset, f.offset + f.size);
    }
    EXPECT_EQ(got.kept.frames[0].chunks[0].offset, 128);  // the prefix chunk
    EXPECT_EQ(got.kept.summary.ring, fliinfo::Ring::kSeamless);
}

TEST(FliInfo, JsonStringsAreEscaped)
{
    const struct {
        // A std::string rather than a char pointer, since one row holds a NUL and needs its length
        // of 13 given: 3 + 1 + 4 + 1 + 3 + 1. That row's literal is split after \x07 because the d
        // and e of "del" would otherwise be read as more hex digits.
        std::string text;
        // The whole output with its surrounding quotes. DEL is escaped like the control
        // characters, while the two UTF-8 bytes of é pass through unchanged.
        const char* json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"a \"quoted\" \\ name", R"("a \"quoted\" \\ name")"},
        {"tab\tnew\nline\r", R"("tab\tnew\nline\r")"},
        {std::string("nul\0bell\x07"
                     "del\x7f",
                     13),
         R"("nul\u0000bell\u0007del\u007f")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fliinfo::json_string(c.text), c.json) << c.text;
    fliinfo::JsonWriter json;
    // The calls give no commas or colons: the writer has to place them, between array items and
    // between members, but not after a key or an opening bracket.
    json.begin_object().key("a").begin_array().value(1).value("x").null().end_array().key("b").value(true).end_object();
    EXPECT_EQ(json.take(), R"({"a":[1,"x",null],"b":true})");
}

}  // namespace
