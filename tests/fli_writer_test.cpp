/*
 * Checks the FLI writer from two sides. The layout, BRUN, LC and colour tests compare its output
 * with bytes written out in hex, so they fix how packets are split. The frame and animation tests
 * decode its output with the Reader and decode functions here and compare the result with the
 * input pictures and palettes. Decoding goes from frame to chunk to packet, each level reading
 * from its own slice of bytes, and changes a Display that must be carried from one frame to the
 * next.
 */
#include "tools/writer/fli_writer.h"

#include <gtest/gtest.h>

#include "expected_bytes.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::at;
using testing_support::BytesCase;
using testing_support::cat;
using testing_support::expect_cases;
using testing_support::hex;
using namespace writer;

// ---- Byte helpers ------------------------------------------------------------------

Bytes repeat(const Bytes& part, int times) { return cat(std::vector<Bytes>(at(times), part)); }

Bytes zeros(int n) { return Bytes(at(n), 0); }

// 0 when a and b are equal, else one more than the first index at which they differ,
// so that a failing comparison of two pictures names a pixel instead of printing 64000.
std::size_t first_difference(const Bytes& a, const Bytes& b)
{
    // Unequal sizes must be settled first, because std::mismatch below takes no end for b and
    // would read past it if b were shorter. The result is never 0 here, even when one is a prefix
    // of the other.
    if (a.size() != b.size())
        return std::min(a.size(), b.size()) + 1;
    auto [pa, pb] = std::mismatch(a.begin(), a.end(), b.begin());
    return pa == a.end() ? 0 : static_cast<std::size_t>(pa - a.begin()) + 1;
}

// ---- Pictures and palettes ---------------------------------------------------------

Picture filled(std::uint8_t value) { return Picture(at(kPixels), value); }

// Nothing is clipped: a run that passes column 319 goes on into the next line, and one that passes
// the last pixel writes outside the picture, so callers keep x, y and n in range.
void paint(Picture& picture, int x, int y, int n, std::uint8_t value)
{
    std::fill_n(picture.begin() + y * kWidth + x, n, value);
}

// The C++ standard fixes the output of mt19937 for a given seed, so a seed gives the same picture
// on every platform and a failure can be repeated.
Picture noise(unsigned seed)
{
    std::mt19937 random(seed);
    Picture picture(at(kPixels));
    for (auto& p : picture)
        p = static_cast<std::uint8_t>(random() & 0xFF);
    return picture;
}

// Twelve bytes are four colours of three components, so colour c is grey level c / 4: colours 0 to
// 3 are 0 and colours 252 to 255 are 63, the top of the range.
Palette grey_palette()
{
    Palette palette(at(kPaletteBytes));
    for (int i = 0; i < kPaletteBytes; ++i)
        palette[at(i)] = static_cast<std::uint8_t>(i / 12);
    return palette;
}

Palette noise_palette(unsigned seed)
{
    std::mt19937 random(seed);
    Palette palette(at(kPaletteBytes));
    for (auto& c : palette)
        c = static_cast<std::uint8_t>(random() % 64);
    return palette;
}

void set_colour(Palette& palette, int index, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    palette[at(3 * index)] = r;
    palette[at(3 * index + 1)] = g;
    palette[at(3 * index + 2)] = b;
}

// ---- A strict reference decoder ----------------------------------------------------
// Stricter than the player on purpose: the writer never lets a packet run past its
// line and always sizes chunks and frames exactly, so any slack here is a writer fault.

class Reader {
public:
    // The reader only borrows the bytes, so the buffer must outlive it and every span it hands
    // out.
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::span<const std::uint8_t> take(std::size_t n)
    {
        // Comparing n with what is left cannot wrap, since at_ moves only after this check and so
        // stays within the size; at_ + n could wrap for a huge n.
        if (n > bytes_.size() - at_)
            throw std::runtime_error("read past the end");
        const auto part = bytes_.subspan(at_, n);
        at_ += n;
        return part;
    }
    int u8() { return take(1)[0]; }
    int s8() { return static_cast<std::int8_t>(take(1)[0]); }
    int u16()
    {
        // The low byte is read in a statement of its own because C++ does not fix which operand of
        // | is evaluated first.
        const int low = u8();
        return low | u8() << 8;
    }
    std::uint32_t u32()
    {
        // As in u16, the low half is read first on its own. The casts make the shift by 16
        // unsigned, so a high half of 0x8000 or more does not reach an int's sign bit.
        const auto low = static_cast<std::uint32_t>(u16());
        return low | static_cast<std::uint32_t>(u16()) << 16;
    }
    bool empty() const { return at_ == bytes_.size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

struct Display {
    Picture picture = filled(0xEE);  // frame 1 must not depend on what the display held
    Palette palette = Palette(at(kPaletteBytes), 0x2A);
};

// Draws one packet at column x of line y and moves x past it. A run takes one byte and repeats it,
// a literal takes n bytes. A literal of 0 reads and draws nothing, which lets LC chain skips.
void put_pixels(Picture& picture, int y, int& x, int n, bool run, Reader& body)
{
    // Checked before the packet's pixels are read or drawn. Ending exactly at kWidth is allowed,
    // and the test on y catches an LC band that reaches below the picture.
    if (y >= kHeight || x + n > kWidth)
        throw std::runtime_error("packet runs past its line");
    const int value = run ? body.u8() : 0;
    for (int i = 0; i < n; ++i)
        picture[at(y * kWidth + x + i)] = static_cast<std::uint8_t>(run ? value : body.u8());
    x += n;
}

// In BRUN a size of 0 or more is a run and a negative one a literal, the reverse of LC: 03 41
// draws 0x41 three times, FE 10 20 draws the two bytes 10 20. A line whose packets end early keeps
// the old pixels on its right, which is left to the picture comparison to notice.
void decode_brun(Picture& picture, Reader& body)
{
    for (int y = 0; y < kHeight; ++y) {
        int x = 0;
        for (int packets = body.u8(); packets > 0; --packets) {
            const int s = body.s8();
            put_pixels(picture, y, x, s >= 0 ? s : -s, s >= 0, body);
        }
    }
}

void decode_lc(Picture& picture, Reader& body)
{
    const int first = body.u16();
    const int count = body.u16();
    for (int y = first; y < first + count; ++y) {
        int x = 0;
        for (int packets = body.u8(); packets > 0; --packets) {
            // Skips add to where the last packet ended. With the packets 05 02 10 20 and 03 FD 77,
            // the literal covers columns 5 and 6, x becomes 7, the skip of 3 makes it 10, and the
            // run covers 10 to 12.
            x += body.u8();
            const int s = body.s8();
            put_pixels(picture, y, x, s >= 0 ? s : -s, s < 0, body);
        }
    }
}

void decode_color(Palette& palette, Reader& body)
{
    int index = 0;
    for (int packets = body.u16(); packets > 0; --packets) {
        index += body.u8();
        const int byte = body.u8();
        // One byte cannot hold 256, so 0 stands for it. Such a packet passes the check below only
        // when index is still 0.
        const int count = byte == 0 ? kColours : byte;
        if (index + count > kColours)
            throw std::runtime_error("colour index past 255");
        const auto rgb = body.take(at(3 * count));
        std::copy(rgb.begin(), rgb.end(), palette.begin() + 3 * index);
        index += count;
    }
}

void decode_chunk(Display& display, int type, Reader& body)
{
    switch (type) {
    case kColor: decode_color(display.palette, body); break;
    case kLc: decode_lc(display.picture, body); break;
    case kBlack: std::fill(display.picture.begin(), display.picture.end(), 0); break;
    case kBrun: decode_brun(display.picture, body); break;
    // The braces end the scope of pixels before the default label; a jump past its initialisation
    // would not compile.
    case kCopy: {
        const auto pixels = body.take(at(kPixels));
        std::copy(pixels.begin(), pixels.end(), display.picture.begin());
        break;
    }
    default: throw std::runtime_error("unexpected chunk type " + std::to_string(type));
    }
    // Each decoder reads just what its counts call for, so a byte left over means that counts and
    // chunk size disagree. For kBlack, which reads nothing, the body has to be empty.
    if (!body.empty())
        throw std::runtime_error("chunk body longer than its packets");
}

// Decodes the frame at the reader's position and returns its chunk types in order.
std::vector<int> decode_frame(Display& display, Reader& file)
{
    const std::uint32_t size = file.u32();
    if (file.u16() != kFrameMagic)
        throw std::runtime_error("bad frame type");
    // The count is taken as signed, so 0xFFFF becomes -1 and the loop below reads no chunk; data
    // that follows such a count is then refused as left over.
    const int chunk_count = static_cast<std::int16_t>(file.u16());
    file.take(8);
    // The size includes the header. The lower bound is tested first because the subtraction is
    // unsigned: a size of 10 would otherwise wrap to a huge number.
    if (size < at(kFrameHeaderSize) || size - at(kFrameHeaderSize) > at(kMaxFrameData)) {
        throw std::runtime_error("frame data size out of range");
    }
    // Taking the whole frame at once moves file to the next frame and keeps a chunk with a wrong
    // size from reading into it. Each chunk body below is cut out of data in the same way.
    Reader data(file.take(size - at(kFrameHeaderSize)));
    std::vector<int> types;
    for (int c = 0; c < chunk_count; ++c) {
        const std::uint32_t chunk_size = data.u32();
        types.push_back(data.u16());
        if (chunk_size < at(kChunkHeaderSize))
            throw std::runtime_error("chunk size below its header");
        Reader body(data.take(chunk_size - at(kChunkHeaderSize)));
        decode_chunk(display, types.back(), body);
    }
    if (!data.empty())
        throw std::runtime_error("frame data longer than its chunks");
    return types;
}

std::vector<int> decode_frame(Display& display, const Bytes& frame_bytes)
{
    Reader file(frame_bytes);
    auto types = decode_frame(display, file);
    if (!file.empty())
        throw std::runtime_error("bytes after the frame");
    return types;
}

// ---- Exact bytes -------------------------------------------------------------------

TEST(FliWriterLayout, HeadersFramesAndChunks)
{
    const Bytes fixed_part = hex("E8 03 00 00  11 AF  03 00  40 01 C8 00 08 00 00 00  05 00");
    const Palette palette = noise_palette(1);
    // The 18 bytes of fixed_part and 110 zeros make a header of 128. The two-chunk frame is 16 + 6
    // + 8 = 30 bytes, hence the size 1E.
    expect_cases({
        {"file header: size, magic, frame count, 320 x 200 x 8, speed", header(3, 5, 1000),
         cat({fixed_part, zeros(110)})},
        {"frame header counts its own 16 bytes and each chunk", frame({chunk(kBlack, {}), chunk(14, {1, 2})}),
         cat({hex("1E 00 00 00  FA F1  02 00"), zeros(8), hex("06 00 00 00  0D 00   08 00 00 00  0E 00  01 02")})},
        {"raw frame keeps the given fields", frame_raw(0x12345678, 0xBEEF, -1, {9}),
         cat({hex("78 56 34 12  EF BE  FF FF"), zeros(8), hex("09")})},
        {"empty frame", empty_frame(), cat({hex("10 00 00 00  FA F1  00 00"), zeros(8)})},
        {"full colours: one packet, skip 0, count 0 for 256", colour_body_full(palette),
         cat({hex("01 00  00 00"), palette})},
    });
}

// The BRUN body of a picture whose line 0 is given and whose other lines are all 0.
Bytes brun_of_line0(const Bytes& line0)
{
    Picture picture = filled(0);
    std::copy(line0.begin(), line0.end(), picture.begin());
    return brun_body(picture);
}

TEST(FliWriterBrun, LinesOfRunsAndLiterals)
{
    const Bytes zero_line = hex("03  7F 00  7F 00  42 00");  // 127 + 127 + 66 zeros
    // Neighbouring pixels always differ, also where the value wraps from 255 to 0 at column 256,
    // so there is nothing to code as a run. The last 64 pixels repeat the first 64.
    Bytes counting(320);
    for (int x = 0; x < kWidth; ++x)
        counting[at(x)] = static_cast<std::uint8_t>(x);
    const Bytes first_256(counting.begin(), counting.begin() + 256);
    const Bytes first_64(counting.begin(), counting.begin() + 64);
    const Bytes line_of_sevens = cat({Bytes(200, 7), zeros(120)});

    // The size is a signed byte, so runs stop at 127 and literals at 128 (80 is -128). In the
    // first case 3 + 2 pixels leave 315 zeros, sent as 127 + 127 + 61. Each body starts its line
    // with the number of packets.
    const std::vector<BytesCase> line0_cases = {
        // clang-format off
      {"run, literal, then zeros split at 127", hex("41 41 41 10 20"),
       hex("05  03 41  FE 10 20  7F 00  7F 00  3D 00")},
      {"a repeat of 3 inside a literal stays literal", hex("01 02 05 05 05 03 04"),
       hex("04  F9 01 02 05 05 05 03 04  7F 00  7F 00  3B 00")},
      {"a repeat of 4 inside a literal becomes a run", hex("01 02 05 05 05 05 03 04"),
       hex("06  FE 01 02  04 05  FE 03 04  7F 00  7F 00  3A 00")},
      {"a line without repeats: literals of 128, 128 and 64",
       counting, cat({hex("03 80"), Bytes(first_256.begin(), first_256.begin() + 128), hex("80"),
                      Bytes(first_256.begin() + 128, first_256.end()), hex("C0"), first_64})},
      {"a long run splits at 127", line_of_sevens, hex("03  7F 07  49 07  78 00")},
        // clang-format on
    };
    // In this table the actual field holds the input line, not a result; the body is only made in
    // the comparison below.
    for (const auto& c : line0_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(brun_of_line0(*c.actual), cat({*c.expected, repeat(zero_line, kHeight - 1)}));
    }
}

struct Change {
    int x, y, n;
    std::uint8_t value;
};

// Both pictures start all 0, so a change with the value 0 would be no change. Later changes paint
// over earlier ones.
std::optional<Bytes> lc_of(const std::vector<Change>& changes)
{
    Picture next = filled(0);
    for (const auto& c : changes)
        paint(next, c.x, c.y, c.n, c.value);
    return lc_body(filled(0), next);
}

TEST(FliWriterLc, ChangedBandsAndPackets)
{
    // A new packet costs two bytes, skip and size. Resending a gap of 2 costs the same as
    // splitting, a gap of 3 costs one byte more, so the split starts at 3. Column 300 is reached
    // as 255 + 45. LC runs are negative and may reach 128, so 200 pixels go as 128 + 72 (80 and
    // B8).
    expect_cases({
        {"nothing changed", lc_of({}), std::nullopt},
        {"one line: skip 5, literal of 2; skip 3, run of 3",
         lc_of({{5, 2, 1, 0x10}, {6, 2, 1, 0x20}, {10, 2, 3, 0x77}}), hex("02 00  01 00   02  05 02 10 20  03 FD 77")},
        {"a skip beyond 255 goes through a packet of size 0", lc_of({{300, 0, 1, 0x05}}),
         hex("00 00  01 00   02  FF 00  2D 01 05")},
        {"an unchanged line inside the band has no packets", lc_of({{0, 1, 1, 0x11}, {1, 3, 1, 0x22}}),
         hex("01 00  03 00   01  00 01 11   00   01  01 01 22")},
        {"an unchanged gap of 2 is resent inside a literal", lc_of({{0, 0, 1, 0x01}, {3, 0, 1, 0x02}}),
         hex("00 00  01 00   01  00 04 01 00 00 02")},
        {"an unchanged gap of 3 is skipped", lc_of({{0, 0, 1, 0x01}, {4, 0, 1, 0x02}}),
         hex("00 00  01 00   02  00 01 01  03 01 02")},
        {"a long run splits at 128", lc_of({{0, 199, 200, 0x66}}), hex("C7 00  01 00   02  00 80 66  00 B8 66")},
    });
}

std::optional<Bytes> colour_delta_of(const std::vector<int>& indices)
{
    Palette next(at(kPaletteBytes), 0);
    // Red is 0x10 for each listed colour, so it differs from the old palette of zeros even where
    // the green, i & 0x3F, comes out as 0.
    for (int i : indices)
        set_colour(next, i, 0x10, static_cast<std::uint8_t>(i & 0x3F), 0x30);
    return colour_body_delta(Palette(at(kPaletteBytes), 0), next);
}

TEST(FliWriterColour, DeltaPackets)
{
    std::vector<int> every_colour(kColours);
    for (int i = 0; i < kColours; ++i)
        every_colour[at(i)] = i;
    // Holds the same values that colour_delta_of gives every index, so that a delta touching all
    // colours can be compared with the full body.
    Palette all_changed(at(kPaletteBytes), 0);
    for (int i = 0; i < kColours; ++i)
        set_colour(all_changed, i, 0x10, static_cast<std::uint8_t>(i & 0x3F), 0x30);

    // After colour 5 the position is 6, so colour 16 needs a skip of 10 (0A). Colour 255 is
    // reached by a single skip of FF.
    expect_cases({
        {"nothing changed", colour_delta_of({}), std::nullopt},
        {"skips count from the end of the previous packet", colour_delta_of({5, 16}),
         hex("02 00  05 01 10 05 30  0A 01 10 10 30")},
        {"neighbours share a packet", colour_delta_of({0, 1}), hex("01 00  00 02 10 00 30 10 01 30")},
        {"the last colour", colour_delta_of({255}), hex("01 00  FF 01 10 3F 30")},
        {"all colours: one packet of count 0", colour_delta_of(every_colour), colour_body_full(all_changed)},
    });
}

// ---- Frame choice ------------------------------------------------------------------

TEST(FliWriterDeltaFrame, PicksTheSmallestChunks)
{
    const Palette grey = grey_palette();
    Palette recoloured = grey;
    set_colour(recoloured, 7, 1, 2, 3);
    Picture one_pixel = filled(4);
    paint(one_pixel, 100, 50, 1, 9);

    struct Case {
        const char* name;
        Picture prev, next;
        Palette next_palette;
        std::vector<int> types;
    };
    // The flat picture takes 7 bytes a line in BRUN, a count and three runs, against about 10 in
    // LC with its skips. Noise gains nothing from packets, whose headers only add to the 64000 raw
    // bytes, so it is copied.
    const std::vector<Case> cases = {
        // clang-format off
      {"nothing changes", filled(4), filled(4), grey, {}},
      {"only colours change", filled(4), filled(4), recoloured, {kColor}},
      {"the picture goes black", noise(1), filled(0), grey, {kBlack}},
      {"one pixel changes", filled(4), one_pixel, grey, {kLc}},
      {"a flat picture replaces noise", noise(2), filled(4), grey, {kBrun}},
      {"noise and new colours everywhere", filled(4), noise(3), noise_palette(4), {kColor, kCopy}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The display starts from the previous picture and palette, since a delta frame leaves out
        // whatever stayed the same.
        Display display{c.prev, grey};
        const Bytes bytes = delta_frame(c.prev, grey, c.next, c.next_palette);
        EXPECT_EQ(decode_frame(display, bytes), c.types);
        EXPECT_EQ(first_difference(display.picture, c.next), 0u);
        EXPECT_EQ(display.palette, c.next_palette);
    }
}

TEST(FliWriterFirstFrame, StaysWithinTheFrameLimitForNoise)
{
    // The largest first frame: every colour and a picture that no run shortens.
    const Bytes bytes = first_frame(noise(5), noise_palette(6));
    EXPECT_LE(bytes.size(), at(kFrameHeaderSize + kMaxFrameData));
    Display display;
    // The parentheses around the vector keep the comma inside its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(decode_frame(display, bytes), (std::vector<int>{kColor, kCopy}));
}

// ---- Whole animations round-trip through the reference decoder -------------------

struct Animation {
    const char* name;
    // Entry i of pictures is shown with entry i of palettes, so both lists need the same length.
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
};

Animation noise_animation()
{
    return {"noise", {noise(10), noise(11), noise(12)}, {noise_palette(20), noise_palette(21), noise_palette(22)}};
}

Animation flat_animation()
{
    const Palette grey = grey_palette();
    return {"flat, including black and a repeated frame",
            {filled(0), filled(5), filled(5), filled(9)},
            {grey, grey, grey, grey}};
}

Animation moving_square()
{
    Animation a{"moving square", {}, {}};
    for (int i = 0; i < 6; ++i) {
        Picture picture = filled(3);
        for (int y = 0; y < 16; ++y)
            paint(picture, 10 + 47 * i, 20 + 30 * i + y, 16, 200);
        a.pictures.push_back(picture);
        a.palettes.push_back(grey_palette());
    }
    return a;
}

Animation palette_cycling()
{
    Picture bands(at(kPixels));
    for (int i = 0; i < kPixels; ++i)
        bands[at(i)] = static_cast<std::uint8_t>(i % kWidth);
    Animation a{"palette cycling", {}, {}};
    for (int step = 0; step < 4; ++step) {
        Palette palette = grey_palette();
        // From step to step only colours 32 to 47 and colour 255 change, while the picture stays
        // the same. The two ranges lie apart, so a colour delta has to skip from 48 to 255.
        for (int i = 32; i < 48; ++i)
            set_colour(palette, i, 0, static_cast<std::uint8_t>(((i + step) % 16) * 4), 63);
        set_colour(palette, 255, static_cast<std::uint8_t>(step), 0, 0);
        a.pictures.push_back(bands);
        a.palettes.push_back(palette);
    }
    return a;
}

Animation far_skips_and_busy_lines()
{
    Picture base = noise(30);
    Picture far = base;
    far[at(300)] ^= 0xFF;              // only pixel 300 of line 0: a skip beyond 255
    far[at(199 * kWidth + 319)] ^= 1;  // and the very last pixel
    Picture busy = far;
    std::mt19937 random(31);
    // The | 1 makes every mask odd, so all 320 pixels of the line really change.
    for (int x = 0; x < kWidth; ++x)
        busy[at(100 * kWidth + x)] ^= static_cast<std::uint8_t>(random() | 1);
    // Every fourth pixel changes, leaving gaps of 3 that LC skips; the next loop leaves gaps of 1,
    // which are cheaper to resend.
    for (int x = 0; x < kWidth; x += 4)
        busy[at(101 * kWidth + x)] ^= 0x55;  // 80 packets
    for (int x = 0; x < kWidth; x += 2)
        busy[at(102 * kWidth + x)] ^= 0x0F;
    paint(busy, 10, 103, 300, 0x42);  // runs longer than one packet
    const Palette grey = grey_palette();
    return {"skips beyond 255 and lines of more than 255 changes", {base, far, busy}, {grey, grey, grey}};
}

void expect_round_trip(const Animation& a)
{
    SCOPED_TRACE(a.name);
    const Bytes file = animation(a.pictures, a.palettes, 7);
    Reader reader(file);
    const auto head = reader.take(at(kFileHeaderSize));
    EXPECT_EQ(head[0] | head[1] << 8 | head[2] << 16 | head[3] << 24, static_cast<int>(file.size()));
    EXPECT_EQ(head[4] | head[5] << 8, kFileMagic);
    // The header counts the pictures only; the ring frame comes on top of that number.
    EXPECT_EQ(head[6] | head[7] << 8, static_cast<int>(a.pictures.size()));
    EXPECT_EQ(head[16] | head[17] << 8, 7);

    // One display serves the whole file, because each frame after the first builds on the one
    // before. Hence the loop's <=, which decodes the ring frame as well.
    Display display;
    for (std::size_t i = 0; i <= a.pictures.size(); ++i) {
        const std::size_t shown = i % a.pictures.size();  // the ring frame brings back frame 1
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        // A failed decode ends this animation's check, as the reader would no longer stand at the
        // start of a frame.
        ASSERT_NO_THROW(decode_frame(display, reader));
        EXPECT_EQ(first_difference(display.picture, a.pictures[shown]), 0u);
        EXPECT_EQ(display.palette, a.palettes[shown]);
    }
    EXPECT_TRUE(reader.empty()) << "bytes after the ring frame";
}

TEST(FliWriterAnimation, EveryFrameAndTheRingFrameDecodeToTheInput)
{
    for (const Animation& a :
         {noise_animation(), flat_animation(), moving_square(), palette_cycling(), far_skips_and_busy_lines()}) {
        expect_round_trip(a);
    }
}

TEST(FliWriterAnimation, OnePictureHasAnEmptyRingFrame)
{
    const Bytes file = animation({filled(1)}, {grey_palette()}, 0);
    // With one picture the ring frame leads from it to itself, so nothing changes and the file
    // must end in a bare frame header.
    const Bytes ring(file.end() - kFrameHeaderSize, file.end());
    EXPECT_EQ(ring, empty_frame());
}

}  // namespace
