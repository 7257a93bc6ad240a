// FLC files as the writer lays them out: whole small files byte for byte, the form it picks for
// each frame, the forms and extras that fixtures can ask for, and what it refuses. The bodies of
// the pixel chunks are checked byte for byte in pixel_bodies_test.
#include "tools/writer/flc_writer.h"

#include <gtest/gtest.h>

#include "expected_bytes.h"

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::at;
using testing_support::cat;
using testing_support::hex;
using namespace writer;

Bytes zeros(int n) { return Bytes(at(n), 0); }

// Colour 0 is (10, 20, 30) and colour 1 (255, 0, 128): components that 6 bits cannot hold.
Palette two_colours()
{
    Palette palette(768, 0);
    const Bytes first = hex("0A 14 1E  FF 00 80");
    std::copy(first.begin(), first.end(), palette.begin());
    return palette;
}

// The standard fixes mt19937's sequence for a seed, so a seed gives the same bytes on each run and
// the form chosen for them cannot vary. Noise has hardly a run to pack, which makes COPY its
// smallest form.
Picture noise(int pixels, unsigned seed)
{
    std::mt19937 random(seed);
    Picture picture(at(pixels));
    for (auto& p : picture)
        p = static_cast<std::uint8_t>(random() & 0xFF);
    return picture;
}

// ---- The container, walked without decoding any chunk -------------------------------------------

struct Chunk {
    // As the file states it: the body plus the 6 bytes of size and type, so a COPY of 3 pixels has
    // size 9 and a body of 3 bytes.
    std::uint32_t size;
    int type;
    Bytes body;  // the whole of it, padding included
};

std::uint32_t u32(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                      bytes[offset + 3] << 24);
}

int u16(const Bytes& bytes, std::size_t offset) { return bytes[offset] | bytes[offset + 1] << 8; }

// The frames of a file from `offset`, each as its chunks; every size must add up exactly.
std::vector<std::vector<Chunk>> frames_of(const Bytes& file, std::size_t offset)
{
    // `offset` has to be that of a frame header: 128 in a plain file, 152 behind a prefix chunk, 0
    // for the bytes of one frame as the encoder's add returns them.
    std::vector<std::vector<Chunk>> frames;
    while (offset < file.size()) {
        const std::uint32_t size = u32(file, offset);
        // EXPECT and not ASSERT, here and below: a fatal assertion returns without a value, which
        // a function with a result cannot do. A wrong number is therefore reported and the walk
        // goes on.
        EXPECT_EQ(u16(file, offset + 4), kFrameMagic);
        const int count = u16(file, offset + 6);
        // Chunks begin after the 16 bytes of the frame's header. With a count of 0 the frame gives
        // an empty list, which is how an unchanged frame looks to the tests.
        std::size_t chunk_at = offset + 16;
        std::vector<Chunk> chunks;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t chunk_size = u32(file, chunk_at);
            Bytes body(file.begin() + static_cast<std::ptrdiff_t>(chunk_at + 6),
                       file.begin() + static_cast<std::ptrdiff_t>(chunk_at + chunk_size));
            chunks.push_back({chunk_size, u16(file, chunk_at + 4), body});
            chunk_at += chunk_size;
        }
        EXPECT_EQ(chunk_at, offset + size) << "the chunks fill their frame";
        frames.push_back(chunks);
        // The next frame is found by this frame's own size, not from where its chunks ended, so
        // one wrong chunk size does not shift the frames after it.
        offset += size;
    }
    EXPECT_EQ(offset, file.size());
    return frames;
}

std::vector<int> types_of(const std::vector<Chunk>& chunks)
{
    std::vector<int> types;
    for (const Chunk& c : chunks)
        types.push_back(c.type);
    return types;
}

// ---- Whole files --------------------------------------------------------------------------------

// The header of a 2 x 1 file of `frames` frames, `size` bytes, 1000 ms, aspect 1:1, frame 1 at
// 128 and frame 2 at 128 + 802.
Bytes tiny_header(const std::string& frames, const std::string& size)
{
    // The zeros carry the fields to their offsets: 20 bytes, 18 zeros up to the aspect at 38, 38
    // more up to oframe1 at 80 and oframe2 at 84, and 40 to end at 128. A2 03 is 0x3A2, 930, which
    // is 128 + 802.
    return cat({hex(size + " 12 AF " + frames + " 02 00 01 00 08 00 03 00  E8 03 00 00"), zeros(18), hex("01 00 01 00"),
                zeros(38), hex("80 00 00 00  A2 03 00 00"), zeros(40)});
}

TEST(FlcWriterLayout, WholeFilesByteForByte)
{
    FlcSettings settings;
    settings.size = {2, 1};
    settings.speed_ms = 1000;
    settings.aspect_dx = settings.aspect_dy = 1;
    // Sizes in the frames below count their own headers: 0x30A is 6 + 4 + 768 for the colours, 8
    // is 6 + 2 for the COPY, and with the frame's 16 bytes they make 0x322, 802.
    const Palette palette = two_colours();
    // 802 bytes: the header, all 256 colours of 8 bits in one packet (count 0), then the picture
    // as COPY: 2 bytes, against BYTE_RUN's 4.
    const Bytes frame1 = cat({hex("22 03 00 00  FA F1  02 00"), zeros(8), hex("0A 03 00 00  04 00  01 00  00 00"),
                              palette, hex("08 00 00 00  10 00  01 02")});
    const Bytes empty_frame = cat({hex("10 00 00 00  FA F1  00 00"), zeros(8)});
    // The colours stay, so a frame has only its picture: COPY (8 bytes) beats BYTE_RUN (10),
    // DELTA_FLI (14) and DELTA_FLC (14).
    auto copy_frame = [](const std::string& pixels) {
        return cat({hex("18 00 00 00  FA F1  01 00"), zeros(8), hex("08 00 00 00  10 00 " + pixels)});
    };

    struct Case {
        const char* name;
        std::vector<Picture> pictures;
        Bytes expected;
    } cases[] = {
        // clang-format off
        {"one picture: frame 1 and an empty ring frame", {hex("01 02")},
         cat({tiny_header("01 00", "B2 03 00 00"), frame1, empty_frame})},
        {"two pictures: the ring frame draws the first again", {hex("01 02"), hex("01 03")},
         cat({tiny_header("02 00", "D2 03 00 00"), frame1, copy_frame("01 03"), copy_frame("01 02")})},
        // clang-format on
    };
    // The file sizes add up as 0x3B2 = 128 + 802 + 16 and 0x3D2 = 128 + 802 + 24 + 24. The headers
    // count 1 and 2 frames, leaving the ring frame out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flc_animation(settings, c.pictures, std::vector<Palette>(c.pictures.size(), palette)), c.expected);
    }
}

TEST(FlcWriterLayout, TheDefaultHeaderLeavesTheAspectUnknown)
{
    FlcSettings settings;
    settings.size = {640, 480};
    const Bytes file = flc_animation(settings, {Picture(640 * 480, 0)}, {Palette(768, 0)});
    EXPECT_EQ(u16(file, 8), 640);
    EXPECT_EQ(u16(file, 10), 480);
    EXPECT_EQ(u32(file, 16), 70u) << "the default pause, in milliseconds";
    EXPECT_EQ(u32(file, 38), 0u) << "aspect 0:0";
    EXPECT_EQ(u32(file, 0), file.size());
    // Frame 1: all 256 colours and BLACK; the ring frame changes nothing.
    EXPECT_EQ(u32(file, 84), 128u + 16 + 778 + 6);
}

// ---- The form of each frame ---------------------------------------------------------------------

TEST(FlcWriterForms, EachFrameTakesItsSmallestForm)
{
    const PictureSize size{16, 16};
    const Picture flat(256, 4);
    Picture one_pixel = flat;
    one_pixel[5 * 16 + 3] = 9;
    Picture pairs = flat;  // line 0 becomes 1 2 1 2 ...: one run of a repeated pair in DELTA_FLC
    for (int x = 0; x < 16; ++x)
        pairs[at(x)] = static_cast<std::uint8_t>(1 + x % 2);
    // Colour n starts as (n, n, n), since i / 3 is the same for its three bytes. Only the first
    // component of colour 7 then differs, and that one byte must be enough to bring a colour
    // chunk.
    Palette grey(768), recoloured(768);
    for (std::size_t i = 0; i < 768; ++i)
        grey[i] = recoloured[i] = static_cast<std::uint8_t>(i / 3);
    recoloured[3 * 7] = 200;

    struct Case {
        const char* name;
        Picture prev, next;
        Palette next_palette;
        std::vector<int> types;
    } cases[] = {
        // clang-format off
        {"nothing changes", flat, flat, grey, {}},
        {"only a colour changes", flat, flat, recoloured, {kColor256}},
        {"the picture goes black", noise(256, 1), Picture(256, 0), grey, {kBlack}},
        {"one pixel: DELTA_FLI (8 bytes) before DELTA_FLC (10, with its line skip)", flat, one_pixel, grey, {kLc}},
        {"a line of repeated pairs: DELTA_FLC", flat, pairs, grey, {kDeltaFlc}},
        {"a flat picture replaces noise: BYTE_RUN", noise(256, 2), flat, grey, {kBrun}},
        {"noise replaces a flat picture: COPY", flat, noise(256, 3), grey, {kCopy}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlcSettings settings;
        settings.size = size;
        // A new encoder for each case, since it works from the picture and colours it was given
        // last. The first add makes frame 1, whose bytes are dropped; without it the second would
        // be frame 1 itself, drawn whole and with its colours.
        FlcEncoder encoder(settings);
        encoder.add(c.prev, grey);
        EXPECT_EQ(types_of(frames_of(encoder.add(c.next, c.next_palette), 0).front()), c.types);
    }
}

TEST(FlcWriterForms, FrameOneIsDrawnWhole)
{
    struct Case {
        const char* name;
        Picture picture;
        int type;
    } cases[] = {
        // clang-format off
        {"black", Picture(64, 0), kBlack},
        {"flat", Picture(64, 3), kBrun},
        {"noise", noise(64, 4), kCopy},
        // A delta from the black picture before frame 1 would be smaller here.
        {"one pixel", cat({Picture(63, 0), hex("05")}), kBrun},
        // clang-format on
    };
    // In the one-pixel case BYTE_RUN takes 26 bytes, 3 for each of the 7 flat lines and 5 for the
    // last, against 64 for COPY. DELTA_FLI would take 8, but frame 1 must not lean on a picture
    // before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlcSettings settings;
        settings.size = {8, 8};
        FlcEncoder encoder(settings);
        EXPECT_EQ(types_of(frames_of(encoder.add(c.picture, Palette(768, 1)), 0).front()),
                  (std::vector<int>{kColor256, c.type}));
    }
}

TEST(FlcWriterForms, FixturesCanFixEachFramesForm)
{
    const PictureSize size{4, 2};
    const Picture a = hex("01 02 03 04  05 06 07 08"), b = hex("01 02 03 04  05 06 07 09");
    const Palette palette(768, 7);
    FlcSettings settings;
    settings.size = size;
    // Five pictures but six forms: the last is for the ring frame, written after them.
    settings.forms = {PixelForm::kDeltaFlc, PixelForm::kDeltaFli, PixelForm::kByteRun,
                      PixelForm::kBlack,    PixelForm::kDeltaFli, PixelForm::kCopy};
    const Picture black(8, 0);
    const Bytes file = flc_animation(settings, {a, b, b, black, black}, std::vector<Palette>(5, palette));
    const auto frames = frames_of(file, 128);
    ASSERT_EQ(frames.size(), 6u);

    struct Expected {
        const char* name;
        int type;
        Bytes body;
    } expected[] = {
        // clang-format off
        // Frame 1 from the black picture before it: two records of a literal of two pairs.
        {"frame 1, DELTA_FLC", kDeltaFlc, hex("02 00   01 00  00 02 01 02 03 04   01 00  00 02 05 06 07 08")},
        {"frame 2, DELTA_FLI", kLc, hex("01 00 01 00  01 03 01 09")},
        // Nothing changes, yet the fixed form stands: BYTE_RUN of the whole picture.
        {"frame 3, BYTE_RUN", kBrun, hex("01 FC 01 02 03 04  01 FC 05 06 07 09")},
        {"frame 4, BLACK", kBlack, {}},
        {"frame 5, DELTA_FLI of no change: an empty band", kLc, hex("00 00 00 00")},
        {"the ring frame, COPY", kCopy, a},
        // clang-format on
    };
    // Counts differ in sign between the forms. BYTE_RUN's FC is -4, a literal of four pixels,
    // while DELTA_FLI's 01 03 01 09 is one packet: skip three pixels, then a literal of one, the
    // 9.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const std::vector<Chunk>& chunks = frames[i];
        ASSERT_FALSE(chunks.empty());
        // The picture closes its frame, so back() finds it in frame 1 too, where the colours come
        // first.
        EXPECT_EQ(chunks.back().type, expected[i].type);
        EXPECT_EQ(chunks.back().body, expected[i].body);
    }
}

// ---- What other writers add ---------------------------------------------------------------------

TEST(FlcWriterExtras, PrefixStampUnknownChunksPaddingAndZeroOframes)
{
    const Picture picture = hex("01 02 03");  // 3 x 1: a COPY chunk of 9 bytes
    const Palette palette(768, 5);
    FlcSettings plain;
    plain.size = {3, 1};

    {
        SCOPED_TRACE("a prefix chunk of 24 bytes moves frame 1 to 152");
        FlcSettings settings = plain;
        settings.prefix_chunk = true;
        const Bytes file = flc_animation(settings, {picture}, {palette});
        EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 152),
                  cat({hex("18 00 00 00  00 F1  00 00"), zeros(8), hex("76 75 6D 6F 00 01 02 03")}));
        // Both offsets, oframe1 at 80 and oframe2 at 84, count from the start of the file, so the
        // prefix moves each of them by its 24 bytes.
        EXPECT_EQ(u32(file, 80), 152u);
        EXPECT_EQ(u32(file, 84), 152u + u32(file, 152));
        EXPECT_EQ(frames_of(file, 152).size(), 2u);
    }
    {
        SCOPED_TRACE("a postage stamp first in frame 1: height, width, translation, a COPY of its pixels");
        FlcSettings settings = plain;
        settings.postage_stamp = true;
        const auto frames = frames_of(flc_animation(settings, {picture}, {palette}), 128);
        ASSERT_EQ(types_of(frames[0]), (std::vector<int>{kPostageStamp, kColor256, kCopy}));
        // The stamp wraps a whole chunk with a header of its own: three words, then a size of 9
        // for 6 bytes of header and 3 pixels.
        EXPECT_EQ(frames[0][0].body, hex("01 00  03 00  01 00   09 00 00 00  10 00  01 02 03"));
        EXPECT_TRUE(frames[1].empty()) << "the ring frame has no stamp";
    }
    {
        SCOPED_TRACE("an unknown chunk before each frame's picture");
        FlcSettings settings = plain;
        settings.unknown_chunk = 0x1234;
        // The second picture differs in one pixel, yet COPY's body of 3 bytes beats the 8 of
        // DELTA_FLI, so all three frames end in a COPY.
        const auto frames = frames_of(flc_animation(settings, {picture, hex("01 02 04")}, {palette, palette}), 128);
        ASSERT_EQ(frames.size(), 3u);
        const std::vector<int> with_colours = {kColor256, 0x1234, kCopy}, without = {0x1234, kCopy};
        EXPECT_EQ(types_of(frames[0]), with_colours);
        EXPECT_EQ(types_of(frames[1]), without);
        EXPECT_EQ(types_of(frames[2]), without) << "the ring frame too";
        const Chunk& unknown = frames[1][0];
        EXPECT_EQ(unknown.size, 12u);
        EXPECT_EQ(unknown.body, hex("06 00 00 00 0D 00"));
    }
    {
        SCOPED_TRACE("chunks of an odd size carry a byte more");
        FlcSettings settings = plain;
        settings.pad_chunks = true;
        const auto frames = frames_of(flc_animation(settings, {picture}, {palette}), 128);
        ASSERT_EQ(types_of(frames[0]), (std::vector<int>{kColor256, kCopy}));
        EXPECT_EQ(frames[0][0].size, 778u) << "already even";
        // The size counts the padding: 6 + 3 pixels + 1. A reader that steps by it lands on the
        // next chunk, and one that draws has to stop after the third pixel.
        EXPECT_EQ(frames[0][1].size, 10u);
        EXPECT_EQ(frames[0][1].body, hex("01 02 03 00"));
    }
    {
        SCOPED_TRACE("oframes left at 0");
        FlcSettings settings = plain;
        settings.zero_oframes = true;
        const Bytes file = flc_animation(settings, {picture}, {palette});
        EXPECT_EQ(u32(file, 80), 0u);
        EXPECT_EQ(u32(file, 84), 0u);
    }
}

// ---- Refusals -----------------------------------------------------------------------------------

TEST(FlcWriterRefusals, SizesPicturesAndFormsThatCannotBe)
{
    // 65536 does not fit the header's 16-bit width. 8193 x 8192 fits both fields and is still
    // refused, being more pixels than 8192 x 8192.
    for (PictureSize size : {PictureSize{0, 1}, PictureSize{1, 0}, PictureSize{65536, 1}, PictureSize{8193, 8192}}) {
        FlcSettings settings;
        settings.size = size;
        // The braces matter: as a statement, FlcEncoder(settings); would declare a new variable
        // called settings.
        EXPECT_THROW(FlcEncoder{settings}, std::invalid_argument) << size.width << " x " << size.height;
    }
    FlcSettings settings;
    settings.size = {2, 2};
    FlcEncoder encoder(settings);
    EXPECT_THROW(encoder.add(Picture(5, 0), Palette(768, 0)), std::invalid_argument) << "a picture of another size";
    EXPECT_THROW(encoder.add(Picture(4, 0), Palette(767, 0)), std::invalid_argument) << "a short palette";
    settings.forms = {PixelForm::kBlack};
    FlcEncoder black(settings);
    // A BLACK chunk has no body and can say nothing but colour 0. A fixed form that cannot hold
    // the picture is an error; no other form takes its place.
    EXPECT_THROW(black.add(Picture(4, 1), Palette(768, 0)), std::invalid_argument) << "BLACK for colour 1";
    EXPECT_THROW(FlcEncoder(settings).ring(), std::logic_error) << "a ring frame before frame 1";
}

}  // namespace
