// Frames read from indexed PNG files by the writer tool: the 8-to-6-bit rounding, the forms and
// sizes of PNG it takes, and the messages for those it refuses.
#include "tools/fliwrite/pngframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "display/picture.h"
#include "png_writer.h"
#include "test_machine.h"
#include "tools/fliwrite/inputerror.h"
#include "tools/writer/flc_writer.h"

namespace {

using testing_support::PngKind;
using testing_support::PngPicture;
using testing_support::Rgb8;
using testing_support::TempFile;

// Red is the index itself, so no two colours are alike, and the three components differ in how
// they run, so swapped ones would show. Colour 10 is 10, 245, 114 (370 - 256). More than 256
// colours would repeat.
std::vector<Rgb8> spread_palette(int colors)
{
    std::vector<Rgb8> palette;
    for (int i = 0; i < colors; ++i)
        palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>((i * 37) % 256)});
    return palette;
}

// Every colour of the palette appears, in diagonal stripes, so that rows differ from each other.
PngPicture indexed(int colors, int bit_depth = 8, bool interlaced = false, int width = 320, int height = 200)
{
    // Samples are palette indices, one byte each, row by row from the top. With 4 colours, row 0
    // starts 0 1 2 3 and row 1 starts 3 0 1 2. `colors` must fit the bit depth: at most 16 for 4
    // bits.
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.bit_depth = bit_depth;
    picture.interlaced = interlaced;
    picture.palette = spread_palette(colors);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.samples.push_back(static_cast<std::uint8_t>((x + 3 * y) % colors));
    return picture;
}

// Enough samples for 320 x 200: 192,000 for RGB. No palette is set, since these kinds are to be
// refused for their kind before their colours matter.
PngPicture of_kind(PngKind kind, int samples_per_pixel)
{
    PngPicture picture;
    picture.kind = kind;
    picture.samples.assign(static_cast<std::size_t>(320 * 200 * samples_per_pixel), 7);
    return picture;
}

// The samples made by indexed() are replaced, as they were for its default size. All are colour 1,
// which the palette of 4 has, so that the size is the only thing to refuse.
PngPicture sized(int width, int height)
{
    PngPicture picture = indexed(4);
    picture.width = width;
    picture.height = height;
    picture.samples.assign(static_cast<std::size_t>(width * height), 1);
    return picture;
}

// Writes over the temporary file and hands back its path, so that a test can make and read a
// picture in one expression. A failed write counts as a failure of the test that called it.
std::string png_file(const TempFile& file, const PngPicture& picture)
{
    EXPECT_TRUE(testing_support::write_png(file.path(), picture));
    return file.path();
}

// An empty string means the file was read without complaint. Only InputError is caught, so an
// exception of another type still fails the test.
std::string read_error(const std::string& path)
{
    try {
        fliwrite::read_png_frame(path);
    } catch (const fliwrite::InputError& e) {
        return e.what();
    }
    return "";
}

TEST(SixBits, IsTheNearestSixBitComponent)
{
    // An int, because a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int v = 0; v < 256; ++v) {
        int six = fliwrite::six_bits(static_cast<std::uint8_t>(v));
        SCOPED_TRACE(v);
        EXPECT_LE(six, 63);
        // |six - v * 63 / 255| <= 1/2, in integers.
        EXPECT_LE(std::abs(2 * (255 * six - 63 * v)), 255);
    }
}

// Colours saved as the monitor shows them come back as the same DAC values: 16 expands to 65, and
// 65 * 63 / 255 is 16.06, which rounds to 16. The loop covers all 64 values, as one that came back
// changed would alter the palette.
TEST(SixBits, UndoesTheMonitorsExpansion)
{
    for (int c = 0; c < 64; ++c)
        EXPECT_EQ(fliwrite::six_bits(display::expand_component(static_cast<std::uint8_t>(c))), c) << c;
}

// Whatever the bit depth or interlacing, a frame comes out as one index byte per pixel in plain
// row order. At 13 pixels of 1 bit, a row takes two bytes and leaves 3 bits over, which must not
// turn into pixels.
TEST(PngFrame, ReadsIndexedPicturesOfEveryForm)
{
    struct Case {
        const char* name;
        int colors;
        int bit_depth;
        bool interlaced;
        int width = 320, height = 200;
    } cases[] = {
        // clang-format off
        {"256 colours", 256, 8, false},
        {"256 colours, interlaced", 256, 8, true},
        {"a short palette", 5, 8, false},
        {"16 colours in 4 bits", 16, 4, false},
        {"4 colours in 2 bits, interlaced", 4, 2, true},
        {"2 colours in 1 bit", 2, 1, false},
        {"one pixel", 3, 8, false, 1, 1},
        {"odd sides, 1 bit, interlaced: rows end inside a byte", 2, 1, true, 13, 7},
        {"wider than the FLI picture", 256, 8, false, 641, 3},
        {"the widest side", 4, 2, false, 65535, 2},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file({}, ".png");
        PngPicture picture = indexed(c.colors, c.bit_depth, c.interlaced, c.width, c.height);
        fliwrite::IndexedFrame frame = fliwrite::read_png_frame(png_file(file, picture));

        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(frame.size, (writer::PictureSize{c.width, c.height}));
        EXPECT_EQ(frame.picture, picture.samples);
        writer::Palette expected(768, 0);  // the file's own 8-bit colours, black past its end
        // The components stay at 8 bits here; rounding to 6 is left to six_bit_palette().
        for (std::size_t i = 0; i < picture.palette.size(); ++i) {
            expected[3 * i] = picture.palette[i].r;
            expected[3 * i + 1] = picture.palette[i].g;
            expected[3 * i + 2] = picture.palette[i].b;
        }
        EXPECT_EQ(frame.palette, expected);
    }
}

// The 768 entries run through 0 to 255 three times. As 256 is not a multiple of 3, each value
// turns up once as red, once as green and once as blue.
TEST(PngFrame, SixBitPaletteRoundsEveryComponent)
{
    writer::Palette eight(768);
    for (std::size_t i = 0; i < eight.size(); ++i)
        eight[i] = static_cast<std::uint8_t>(i);
    writer::Palette six = fliwrite::six_bit_palette(eight);
    ASSERT_EQ(six.size(), 768u);
    for (std::size_t i = 0; i < six.size(); ++i)
        EXPECT_EQ(six[i], fliwrite::six_bits(eight[i])) << i;
}

// A PNG whose header claims width x height, with no pixels behind it: the claim alone must be
// refused, before anything of that size is made.
std::vector<std::uint8_t> claimed_size(std::uint32_t width, std::uint32_t height)
{
    // A real 4 x 4 PNG is the base, so everything but the claimed size is well formed.
    TempFile small({}, ".png");
    std::ifstream in(png_file(small, sized(4, 4)), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The signature (8), then IHDR's length and name (8): width and height are bytes 16 to 23.
    for (int i = 0; i < 4; ++i) {
        // PNG numbers have the high byte first: 8193 is stored as 00 00 20 01.
        bytes[static_cast<std::size_t>(16 + i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        bytes[static_cast<std::size_t>(20 + i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // The checksum covers the 17 bytes from 12 on and is stored right after them, at 29. Without a
    // new one, the file would be refused as damaged and the size check would not be reached.
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17));  // name and 13 bytes of data
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(29 + i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return bytes;
}

TEST(PngFrame, RefusesWhatIsNotAFrame)
{
    PngPicture stray = indexed(4);
    // The samples take 8 bits, so the file can hold a 4 that its palette does not cover. The
    // offset is row 7 of 320 pixels, plus 9.
    stray.samples[320 * 7 + 9] = 4;  // pixel (9, 7) names colour 4 of colours 0 to 3
    struct Case {
        const char* name;
        PngPicture picture;
        std::string message;
    } cases[] = {
        // clang-format off
        {"RGB", of_kind(PngKind::kRgb, 3),
         "is an RGB PNG, but a frame must be an indexed-colour (palette) PNG"},
        {"RGBA", of_kind(PngKind::kRgba, 4), "is an RGBA PNG"},
        {"greyscale", of_kind(PngKind::kGrey, 1), "is a greyscale PNG"},
        {"greyscale with alpha", of_kind(PngKind::kGreyAlpha, 2), "is a greyscale-with-alpha PNG"},
        {"wider than a word", sized(65536, 1), "is 65536x1 pixels, but a frame is at most 65535 pixels a side"},
        {"taller than a word", sized(1, 65536), "is 1x65536 pixels, but a frame is at most 65535 pixels a side"},
        {"a colour past the palette", stray, "pixel (9, 7) is colour 4, but the palette has only 4 colours"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file({}, ".png");
        std::string path = png_file(file, c.picture);
        // rfind() from position 0 can only match at the start, so this asks whether the error
        // begins with the path and the message. That lets a case give just the first part of a
        // longer text.
        EXPECT_EQ(read_error(path).rfind(path + ": " + c.message, 0), 0u) << read_error(path);
    }
}

// The signature decides between the two kinds of message: without it a file is not a PNG, and with
// it anything missing later makes a damaged one. The 8-byte file is the shortest of the second
// kind.
TEST(PngFrame, RefusesFilesThatAreNotWholePngs)
{
    TempFile good({}, ".png");
    std::ifstream in(png_file(good, indexed(256)), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Half the file still has its signature and header, so the reading fails further on, where the
    // data runs out.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    std::vector<std::uint8_t> text = {'P', '6', '\n', '3', '2', '0'};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        // clang-format off
        {"empty", {}, "is not a PNG file"},
        {"another format", text, "is not a PNG file"},
        {"cut in half", cut, "damaged PNG: "},
        {"only the signature", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8), "damaged PNG: "},
        {"claims a pixel more than 2^26", claimed_size(8193, 8192),
         "is 8193x8192 pixels, more than the 67108864 (2^26) that a frame may have"},
        {"claims 65535 x 65535", claimed_size(65535, 65535), "is 65535x65535 pixels, more than the 67108864"},
        // clang-format on
    };
    // 8193 x 8192 is 67,117,056 pixels, one column past the limit. 65535 x 65535 passes the limit
    // on each side, but its product is more than a signed 32-bit int can hold, so the count needs
    // a wider or unsigned type.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes, ".png");
        EXPECT_EQ(read_error(file.path()).rfind(file.path() + ": " + c.message, 0), 0u) << read_error(file.path());
    }
}

// The tool checks every chunk's CRC; a reader told to ignore checksums (as the fuzz target is)
// takes the same file. The palette's CRC is the one damaged: a critical chunk, so libpng would
// otherwise only warn about it.
TEST(PngFrame, ChecksumsAreCheckedUnlessIgnored)
{
    TempFile good({}, ".png");
    PngPicture picture = indexed(4);
    std::ifstream in(png_file(good, picture), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::uint8_t plte[] = {'P', 'L', 'T', 'E'};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(plte), std::end(plte));
    // Stops the test here if the name was not found, as the next step writes through the iterator.
    ASSERT_NE(at, bytes.end());
    // `at` is on the chunk's name: 4 bytes of name and 12 of colours come before the checksum.
    // Flipping every bit is sure to change the byte, and the colours themselves stay as they were.
    at[4 + 3 * 4] ^= 0xFF;  // the first byte of the CRC after 4 colours
    TempFile damaged(bytes, ".png");

    EXPECT_EQ(read_error(damaged.path()).rfind(damaged.path() + ": damaged PNG: ", 0), 0u)
        << read_error(damaged.path());
    std::FILE* file = std::fopen(damaged.path().c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // This form reads from an open file and leaves it open, so the test closes it. Its pixels must
    // match the undamaged picture, which shows that only the checksum stood in the way above.
    fliwrite::IndexedFrame frame = fliwrite::read_png_frame(file, "damaged", fliwrite::Checksums::kIgnored);
    std::fclose(file);
    EXPECT_EQ(frame.picture, picture.samples);
}

// The path comes first, as in the other messages, then the system's own text for a file that does
// not exist.
TEST(PngFrame, NamesAMissingFile)
{
    EXPECT_EQ(read_error("/nonexistent/frame.png"), "/nonexistent/frame.png: No such file or directory");
}

}  // namespace
