// The library behind vumo-fliwrite's inputs: GIF and WebP frames composed as a browser composes
// them, fixed palettes of every kind, the pause that keeps an input's schedule, and the colours:
// exact where they fit, reduced with a bounded error where they do not, and every rule about
// palettes, reserved indices, transparency and dithering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "anim_writer.h"
#include "test_machine.h"
#include "tools/frames/colours.h"
#include "tools/frames/framesource.h"
#include "tools/frames/input.h"
#include "tools/frames/inputerror.h"
#include "tools/frames/palettefile.h"
#include "tools/frames/pause.h"
#include "tools/frames/recolour.h"
#include "truecolour_frames.h"

namespace {

using testing_support::Disposal;
using testing_support::GifAnimation;
using testing_support::GifImage;
using testing_support::Rgb8;
using testing_support::TempFile;
using Rgba = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector and no error, so the tests check that the
// write succeeded before they read its bytes back.
std::vector<std::uint8_t> file_bytes(const std::string& path)
{
    // Binary mode keeps every byte as it is, where text mode may translate line ends on some
    // platforms.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads until next() gives nothing. An InputError from opening or decoding passes straight
// through, and the frames found before it are lost with it; input_error relies on that to get the
// message. The input is declared before the source, so it is destroyed after it.
std::vector<frames::Frame> all_frames(const std::string& path, frames::Pixels pixels = frames::Pixels::kDecoded)
{
    frames::Input input(path);
    auto source = frames::open_frames(input, {}, pixels);
    std::vector<frames::Frame> found;
    while (auto frame = source->next())
        found.push_back(std::move(*frame));
    return found;
}

// The message of reading every frame, or of reading only their times where that tells the same.
std::string input_error(const std::string& path, frames::Pixels pixels = frames::Pixels::kDecoded)
{
    // The frames themselves are thrown away here, because only the exception matters. An exception
    // of another type is not caught and fails the test that called.
    try {
        all_frames(path, pixels);
    } catch (const frames::InputError& e) {
        return e.what();
    }
    // An empty string means every frame was read without an InputError. No expected message is
    // empty, so a damaged file that is accepted still fails its test.
    return "";
}

// ---- GIF ---------------------------------------------------------------------------------------

constexpr std::uint8_t R[] = {255, 0, 0, 255}, G[] = {0, 255, 0, 255}, B[] = {0, 0, 255, 255},
                       W[] = {255, 255, 255, 255}, T[] = {0, 0, 0, 0};

// Joins pixels row after row from the top left, copying four bytes from each pointer, so every
// array passed in must hold at least four. A 4 x 2 picture therefore takes eight names.
Rgba pixels(std::initializer_list<const std::uint8_t*> colours)
{
    Rgba rgba;
    for (const std::uint8_t* c : colours)
        rgba.insert(rgba.end(), c, c + 4);
    return rgba;
}

// A 4 x 2 canvas: red all over; green over two pixels, one of them transparent, then cleared to
// the background; blue over one pixel, then put back as it was; white from a local table.
GifAnimation composed_gif()
{
    // Entry 3, the grey 9, 9, 9, is the index that the second image declares transparent. It
    // stands in none of the expected pictures, so a decoder that painted it would be caught.
    GifAnimation gif{4, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}, {}};
    // Each image gives its left, top, width and height, its indices, a local table, the
    // transparent index or -1, how it is disposed of, and its delay in hundredths of a second: 20
    // is 200 ms.
    gif.images = {
        GifImage{0, 0, 4, 2, std::vector<std::uint8_t>(8, 0), {}, -1, Disposal::kNone, 20},
        GifImage{1, 0, 2, 1, {1, 3}, {}, 3, Disposal::kBackground, 1},
        GifImage{0, 1, 1, 1, {2}, {}, -1, Disposal::kPrevious, 0},
        GifImage{3, 1, 1, 1, {0}, {{255, 255, 255}, {0, 0, 0}}, -1, Disposal::kNone, 5},
    };
    return gif;
}

// Writes the four-image animation, then reads it twice, once for pictures and once for times only,
// and holds both readings to the same durations.
TEST(GifFrames, AreComposedAsABrowserComposesThem)
{
    TempFile file({}, ".gif");
    ASSERT_TRUE(testing_support::write_gif(file.path(), composed_gif()));
    // Green lands at column 1 of the top row, while its transparent neighbour leaves red showing.
    // Clearing that 2 x 1 area then leaves two transparent pixels, not red ones. Blue at the lower
    // left is gone again in the last picture, and index 0 there is white by the local table,
    // though it is red in the global one.
    const Rgba expected[] = {
        pixels({R, R, R, R, R, R, R, R}),
        pixels({R, G, R, R, R, R, R, R}),
        pixels({R, T, T, R, B, R, R, R}),
        pixels({R, T, T, R, R, R, R, W}),
    };
    // Delays of 0 and 10 ms are shown as 100 ms, as browsers show them.
    const std::uint32_t durations[] = {200, 100, 100, 50};
    std::vector<frames::Frame> decoded = all_frames(file.path());
    std::vector<frames::Frame> timed = all_frames(file.path(), frames::Pixels::kTimesOnly);
    // These counts must stop the test when wrong, since the loop below indexes both vectors up to
    // 3.
    ASSERT_EQ(decoded.size(), 4u);
    ASSERT_EQ(timed.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decoded[i].size, (writer::PictureSize{4, 2}));
        EXPECT_EQ(decoded[i].rgba, expected[i]);
        EXPECT_EQ(decoded[i].duration_ms, durations[i]);
        EXPECT_EQ(timed[i].duration_ms, durations[i]);
    }
}

// An interlaced image's rows come in four passes; composed, it is the same picture.
TEST(GifFrames, AnInterlacedImageIsThePictureItHolds)
{
    // Eleven rows put something in every pass of the interlace: rows 0 and 8, then 4, then 2, 6
    // and 10, then the five odd rows. A much lower picture would leave passes empty.
    GifAnimation plain{3, 11, {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}}, {}};
    std::vector<std::uint8_t> rows;
    // The index is row plus column, modulo 4: row 0 is 0 1 2 and row 1 is 1 2 3. Neighbouring rows
    // differ, so rows left in the order they are stored would show.
    for (int i = 0; i < 33; ++i)
        rows.push_back(static_cast<std::uint8_t>((i / 3 + i % 3) % 4));
    plain.images = {GifImage{0, 0, 3, 11, rows, {}, -1, Disposal::kNone, 10}};
    GifAnimation interlaced = plain;
    interlaced.images[0].interlaced = true;
    TempFile a({}, ".gif"), b({}, ".gif");
    ASSERT_TRUE(testing_support::write_gif(a.path(), plain));
    ASSERT_TRUE(testing_support::write_gif(b.path(), interlaced));
    // Different files prove that the writer really did interlace the second one; otherwise the
    // comparison below would hold for two equal files and test nothing.
    ASSERT_NE(file_bytes(a.path()), file_bytes(b.path()));
    EXPECT_EQ(all_frames(b.path()).at(0).rgba, all_frames(a.path()).at(0).rgba);
}

// Each damaged file must be refused with its own path, the frame number where a frame is at fault,
// and the reason.
TEST(GifFrames, RefusesWhatIsNotAWholeGif)
{
    TempFile good({}, ".gif");
    ASSERT_TRUE(testing_support::write_gif(good.path(), composed_gif()));
    std::vector<std::uint8_t> bytes = file_bytes(good.path());
    // Dropping the last 12 bytes damages only the fourth image, so three frames are read before
    // the error and the message must name frame 4.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 12);
    // A screen of 8193 x 8192 pixels, more than 2^26, with nothing after it.
    std::vector<std::uint8_t> huge = {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x20, 0x00, 0x20, 0, 0, 0};
    // The flags bytes of the screen and of the image are both 0, so there is neither a global nor
    // a local colour table for its pixel to use.
    std::vector<std::uint8_t> no_table = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                                          ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};
    // Screen sizes are stored low byte first, so 0x01, 0x20 is 8193. Times 8192 that makes
    // 67117056 pixels, just past the limit of 67108864.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"cut short", cut, ": frame 4: damaged GIF: "},
        {"a screen of more than 2^26 pixels", huge, ": is 8193x8192 pixels, more than the 67108864 (2^26)"},
        {"an image without a colour table", no_table, ": frame 1: damaged GIF: the image has no colour table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes, ".gif");
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the expected text. What follows it is left free. An
        // empty message gives npos and fails.
        EXPECT_EQ(input_error(file.path()).rfind(file.path() + c.message, 0), 0u) << input_error(file.path());
    }
    // Reading times only must notice the cut as well, and at the same frame, although no picture
    // is asked for.
    TempFile file(cut, ".gif");
    std::string timed = input_error(file.path(), frames::Pixels::kTimesOnly);
    EXPECT_EQ(timed.rfind(file.path() + ": frame 4: damaged GIF: ", 0), 0u) << timed;
}

// ---- WebP --------------------------------------------------------------------------------------

TEST(WebpFrames, LosslessFramesComeBackExactlyWithTheirTimes)
{
    // Both pictures contain fully transparent pixels next to opaque ones, so alpha has to survive
    // along with the colours.
    const Rgba first = pixels({R, G, B, W, T, R, G, B}), second = pixels({W, W, B, B, R, T, T, G});
    TempFile file({}, ".webp");
    ASSERT_TRUE(testing_support::write_webp(file.path(), 4, 2, {{first, 80}, {second, 120}}, true));
    std::vector<frames::Frame> decoded = all_frames(file.path());
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].rgba, first);
    EXPECT_EQ(decoded[1].rgba, second);
    EXPECT_EQ(decoded[0].duration_ms, 80u);
    EXPECT_EQ(decoded[1].duration_ms, 120u);
    // The second time is the one checked, as it shows that reading times moves on past the first
    // frame.
    std::vector<frames::Frame> timed = all_frames(file.path(), frames::Pixels::kTimesOnly);
    ASSERT_EQ(timed.size(), 2u);
    EXPECT_EQ(timed[1].duration_ms, 120u);
}

// Lossy coding changes pixel values, so only the number of frames, their size and the amount of
// data are held to account, not the colours.
TEST(WebpFrames, LossyFramesAreRead)
{
    Rgba photo = testing_support::photo_like(64, 48, 0), next = testing_support::photo_like(64, 48, 1);
    TempFile file({}, ".webp");
    ASSERT_TRUE(testing_support::write_webp(file.path(), 64, 48, {{photo, 50}, {next, 50}}, false));
    std::vector<frames::Frame> decoded = all_frames(file.path());
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].size, (writer::PictureSize{64, 48}));
    EXPECT_EQ(decoded[0].rgba.size(), photo.size());
}

// Half of the file is missing. The reason follows the path directly, with no frame number between
// them as there is for a cut GIF.
TEST(WebpFrames, RefusesADamagedFile)
{
    TempFile good({}, ".webp");
    ASSERT_TRUE(testing_support::write_webp(good.path(), 4, 2, {{pixels({R, G, B, W, R, G, B, W}), 80}}, true));
    std::vector<std::uint8_t> bytes = file_bytes(good.path());
    TempFile cut(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)),
                 ".webp");
    EXPECT_EQ(input_error(cut.path()).rfind(cut.path() + ": damaged WebP: ", 0), 0u) << input_error(cut.path());
}

// ---- Kinds -------------------------------------------------------------------------------------

TEST(Input, IsToldByItsFirstBytes)
{
    // RIFF alone is not enough: bytes 8 to 11 must say WEBP, so WAVE is refused. FLI and FLC are
    // told by bytes 4 and 5, the numbers 0xAF11 and 0xAF12 stored low byte first. Input shorter
    // than a signature, even empty, is simply unknown.
    struct Case {
        std::string bytes;
        bool known;
        frames::InputKind kind;
    } cases[] = {
        {"\x89PNG\r\n\x1a\n....", true, frames::InputKind::kPng},
        {"GIF87a......", true, frames::InputKind::kGif},
        {"GIF89a......", true, frames::InputKind::kGif},
        {"RIFF....WEBP", true, frames::InputKind::kWebp},
        {std::string("....\x11\xAF", 6), true, frames::InputKind::kFli},
        {std::string("....\x12\xAF", 6), true, frames::InputKind::kFlc},
        {"RIFF....WAVE", false, {}},
        {"GIF8", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        frames::InputKind kind{};
        EXPECT_EQ(frames::kind_of(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), kind),
                  c.known);
        // For unknown bytes the kind is not looked at, so the table's empty braces there promise
        // nothing about what kind_of leaves in it.
        if (c.known) {
            EXPECT_EQ(kind, c.kind);
        }
    }
}

// ---- Fixed palettes ----------------------------------------------------------------------------

std::vector<std::uint8_t> text_bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Whatever the file's kind, the result is a full table of 768 bytes plus the number of colours
// that the file really gives.
TEST(FixedPalette, IsReadFromEveryKindOfFile)
{
    // Values stay within 0 to 63, so the same bytes are valid as 6-bit and as 8-bit components and
    // only the bits setting makes the results differ.
    std::vector<std::uint8_t> raw(768);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i % 64);
    std::vector<std::uint8_t> counted = raw;
    // An Adobe table may end in four more bytes: the number of colours, high byte first, here 3,
    // and a transparent index, where 0xFFFF means none.
    counted.insert(counted.end(), {0, 3, 0xFF, 0xFF});
    struct Case {
        const char* name;
        std::string suffix;
        std::vector<std::uint8_t> bytes;
        std::optional<int> bits;
        int colours;
        std::vector<std::uint8_t> first;  // the first colours' components
    } cases[] = {
        {"GIMP", ".gpl", text_bytes("GIMP Palette\nName: game\nColumns: 4\n# a comment\n255 0 0 red\n 0 128 255\tsea\n"),
         {}, 2, {255, 0, 0, 0, 128, 255}},
        {"JASC", ".pal", text_bytes("JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n250 251 252\r\n"), {}, 2, {1, 2, 3, 250, 251, 252}},
        {"Adobe", ".act", raw, {}, 256, {0, 1, 2, 3}},
        {"Adobe with a count", ".ACT", counted, {}, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"raw, 8 bits", ".bin", raw, 8, 256, {0, 1, 2, 3}},
        {"raw, 6 bits", ".bin", raw, 6, 256, {0, 4, 8, 12}},  // as the screen shows 6-bit components
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes, c.suffix);
        frames::FixedPalette palette = frames::read_fixed_palette(file.path(), c.bits);
        EXPECT_EQ(palette.colours, c.colours);
        ASSERT_EQ(palette.palette.size(), 768u);
        // Only as many components as the table lists are compared; the remaining colours of a
        // 256-colour palette are not checked.
        EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), palette.palette.begin()));
        // Entries past the count must be black. This matters for the Adobe file with a count,
        // whose bytes after its third colour are not zero: they have to be dropped, not passed on.
        EXPECT_TRUE(std::all_of(palette.palette.begin() + 3 * c.colours, palette.palette.end(),
                                [](std::uint8_t v) { return v == 0; }));
    }
}

TEST(FixedPalette, RefusesWhatIsNotAPalette)
{
    // Byte 9 is the only one above 63, so the message can be held to its exact position and value.
    std::vector<std::uint8_t> bright(768, 0);
    bright[9] = 64;
    struct Case {
        const char* name;
        std::string suffix;
        std::vector<std::uint8_t> bytes;
        std::optional<int> bits;
        std::string message;
    } cases[] = {
        {"raw without its bits", ".bin", std::vector<std::uint8_t>(768, 1), {},
         "is 768 raw bytes: say whether they are 6-bit or 8-bit components with --palette-bits"},
        {"raw above 63 at 6 bits", ".bin", bright, 6, "byte 9 is 64, but 6-bit components are 0 to 63"},
        {"of no kind", ".bin", std::vector<std::uint8_t>(100, 1), 8, "is not a palette: "},
        {"GIMP, a line not a colour", ".gpl", text_bytes("GIMP Palette\n1 2\n"), {}, "line 2: not a colour"},
        {"GIMP, a component past 255", ".gpl", text_bytes("GIMP Palette\n1 2 256\n"), {}, "line 2: a component"},
        {"JASC, too few colours", ".pal", text_bytes("JASC-PAL\n0100\n3\n1 2 3\n"), {}, "line 5: not a colour"},
        {"Adobe of another size", ".act", std::vector<std::uint8_t>(700, 0), {}, "is 700 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(c.bytes, c.suffix);
        // Stays empty if nothing is thrown, and then the check for the message's beginning fails.
        std::string message;
        try {
            frames::read_fixed_palette(file.path(), c.bits);
        } catch (const frames::InputError& e) {
            message = e.what();
        }
        EXPECT_EQ(message.rfind(file.path() + ": " + c.message, 0), 0u) << message;
    }
}

// ---- The pause ---------------------------------------------------------------------------------

TEST(Pause, KeepsTheInputsSchedule)
{
    using frames::PauseUnit;
    // The error is measured on the running total, not frame by frame. With 10 and 1000 ms and at
    // most 10 frames, a pause of 10 would need 101. A pause of 97 shown 1 and 9 times fits: the
    // first change comes 87 ms late, and the end, at 970 instead of 1010, is only 40 off. For 33,
    // 33, 34 the single millisecond is missing at the end.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> durations;
        PauseUnit unit;
        std::size_t max_frames;
        std::uint32_t pause;
        std::vector<std::uint32_t> repeats;
        double worst_ms;
    } cases[] = {
        {"one duration", {100, 100, 100}, PauseUnit::kMillisecond, 65535, 100, {1, 1, 1}, 0},
        {"their greatest common divisor", {100, 200, 50}, PauseUnit::kMillisecond, 65535, 50, {2, 4, 1}, 0},
        {"a divisor below 10 ms: the least error", {33, 33, 34}, PauseUnit::kMillisecond, 65535, 33, {1, 1, 1}, 1},
        {"one short duration kept", {5, 5}, PauseUnit::kMillisecond, 65535, 5, {1, 1}, 0},
        {"as fast as it goes", {0, 0}, PauseUnit::kMillisecond, 65535, 0, {1, 1}, 0},
        {"a coarser pause for the frame count", {10, 1000}, PauseUnit::kMillisecond, 10, 97, {1, 9}, 87},
        {"FLI's units: one duration to the nearest", {70, 70, 70}, PauseUnit::kFliSpeed, 32767, 5, {1, 1, 1},
         3 * (70 - 5 * frames::unit_ms(PauseUnit::kFliSpeed))},
        {"FLI's units: multiples", {28, 56}, PauseUnit::kFliSpeed, 32767, 2, {1, 2},
         3 * 28 - 3 * 2 * frames::unit_ms(PauseUnit::kFliSpeed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames::Schedule schedule = frames::choose_pause(c.durations, c.unit, c.max_frames);
        EXPECT_EQ(schedule.pause, c.pause);
        EXPECT_EQ(schedule.repeats, c.repeats);
        // The tolerance is for rounding only: the FLI cases compute their expected error from
        // unit_ms in floating point. There each pause misses by the same amount, so the misses add
        // up over three pauses.
        EXPECT_NEAR(schedule.worst_error_ms, c.worst_ms, 1e-6);
    }
}

// ---- Colours -----------------------------------------------------------------------------------

frames::Frame true_colour(writer::PictureSize size, Rgba rgba)
{
    frames::Frame frame;
    frame.size = size;
    frame.rgba = std::move(rgba);
    return frame;
}

// Alpha is ignored, so a transparent pixel counts as whatever colour its first three bytes hold.
std::set<frames::Rgb> colours_of(const Rgba& rgba)
{
    std::set<frames::Rgb> found;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        found.insert(frames::rgb(rgba[i], rgba[i + 1], rgba[i + 2]));
    return found;
}

// Looks each index up in the palette to get back the picture a viewer sees. Alpha is always 255,
// so the result can equal only an opaque picture.
Rgba shown(const frames::Coloured& coloured)
{
    Rgba rgba;
    for (std::uint8_t index : coloured.picture) {
        const std::uint8_t* c = &coloured.palette[3 * std::size_t{index}];
        rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
    return rgba;
}

// 256 colours at most come through exactly, whichever palette mode chose them.
TEST(Recolour, KeepsColoursThatFitExactly)
{
    // Red runs through all 256 values, so there are exactly 256 different colours, each used three
    // times in the 64 x 12 pixels. Blue wraps round: 100 gives 100, 155, 188.
    Rgba rgba;
    for (int i = 0; i < 256 * 3; ++i) {
        int c = i % 256;
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c),
                                 static_cast<std::uint8_t>(c * 7), 255});
    }
    const frames::Frame frame = true_colour({64, 12}, rgba);
    for (frames::ColourMode mode : {frames::ColourMode::kAuto, frames::ColourMode::kGlobal, frames::ColourMode::kPerFrame}) {
        SCOPED_TRACE(static_cast<int>(mode));
        frames::ColourSettings settings;
        settings.mode = mode;
        frames::Recolour recolour(settings);
        // Only some settings need to see the frames before colouring them. Where learns() says so,
        // learning has to come before the first call of colour().
        if (recolour.learns())
            recolour.learn(frame);
        EXPECT_EQ(shown(recolour.colour(frame)), rgba);
    }
}

// The benchmark (bench/colour_quality.sh, docs/performance.md) measures the reduction of these
// frames beside other tools: 33.28 dB for the photo-like frame, 41.64 for the pixel art. The
// bounds are those less 0.2 dB, so that a change that makes the colours worse fails here (without
// its k-means passes the photo-like frame comes to 32.98 dB).
TEST(Recolour, ReducesManyColoursWithABoundedError)
{
    struct Case {
        const char* name;
        Rgba rgba;
        double least_psnr;
    } cases[] = {
        {"photo-like", testing_support::photo_like(320, 200, 0), 33.08},
        {"pixel art", testing_support::pixel_art(320, 200, 0), 41.44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 256 colours or fewer the result could be exact, and the bound would say nothing
        // about the reduction.
        ASSERT_GT(colours_of(c.rgba).size(), 256u);
        frames::Recolour recolour({});
        frames::Coloured coloured = recolour.colour(true_colour({320, 200}, c.rgba));
        // A higher figure means a picture nearer to the original, so the bound is a lower one.
        EXPECT_GE(frames::psnr(c.rgba, coloured.picture, coloured.palette), c.least_psnr);
    }
}

TEST(Recolour, AFixedPaletteIsUsedAsGivenAndReservedIndicesNeverAppear)
{
    // Entry i is the grey i, i, i, and pixel i below has that same grey, so the index expected for
    // each pixel is its own position.
    frames::FixedPalette fixed{writer::Palette(768, 0), 256};
    for (std::size_t i = 0; i < 256; ++i)
        fixed.palette[3 * i] = fixed.palette[3 * i + 1] = fixed.palette[3 * i + 2] = static_cast<std::uint8_t>(i);
    Rgba greys;
    for (int i = 0; i < 256; ++i)
        greys.insert(greys.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                   static_cast<std::uint8_t>(i), 255});
    frames::ColourSettings settings;
    settings.fixed = fixed;
    settings.reserved = {0, 128, 255};
    frames::Recolour recolour(settings);
    frames::Coloured coloured = recolour.colour(true_colour({16, 16}, greys));
    // Reserving an index does not alter its entry: the palette comes back byte for byte, and the
    // picture just avoids the three entries.
    EXPECT_EQ(coloured.palette, fixed.palette);
    for (std::size_t i = 0; i < 256; ++i) {
        std::uint8_t index = coloured.picture[i];
        EXPECT_NE(index, 0);
        EXPECT_NE(index, 128);
        EXPECT_NE(index, 255);
        // The greys 0, 128 and 255 have lost their own entries and must go to some other one, so
        // no exact index is asked of them.
        if (i != 0 && i != 128 && i != 255) {
            EXPECT_EQ(index, i) << "a colour of the palette is its own entry";
        }
    }

    // Reserved indices hold in a palette chosen from the pictures too, and its colours stay exact.
    frames::ColourSettings chosen;
    chosen.mode = frames::ColourMode::kPerFrame;
    // Reserving the lowest four indices pushes the four colours to 4 or above, while they must
    // still come back exactly.
    chosen.reserved = {0, 1, 2, 3};
    frames::Recolour own(chosen);
    frames::Coloured few = own.colour(true_colour({4, 1}, pixels({R, G, B, W})));
    EXPECT_EQ(shown(few), pixels({R, G, B, W}));
    for (std::uint8_t index : few.picture)
        EXPECT_GE(index, 4);
}

// With one index left, the background takes it: every pixel is the background or its nearest.
TEST(Recolour, OneFreeIndexHoldsTheBackground)
{
    // Indices 1 to 255 are reserved, which leaves only 0.
    frames::ColourSettings settings;
    for (int i = 1; i < 256; ++i)
        settings.reserved.push_back(i);
    settings.background = 0x102030;
    frames::Coloured coloured = frames::Recolour(settings).colour(true_colour({4, 1}, pixels({R, T, G, T})));
    // Red and green have no entry of their own to go to, so they end up on the background's index
    // like the transparent pixels.
    EXPECT_EQ(coloured.picture, (writer::Picture{0, 0, 0, 0}));
    EXPECT_EQ(frames::rgb(coloured.palette[0], coloured.palette[1], coloured.palette[2]), 0x102030u);
}

// Colours the same frame twice: without a transparent index its clear pixels are filled with the
// background, and with one they are marked by it.
TEST(Recolour, TransparentPixelsTakeTheBackgroundOrTheirIndex)
{
    const frames::Frame frame = true_colour({4, 1}, pixels({R, T, G, T}));
    frames::ColourSettings background;
    background.background = 0x102030;
    frames::Coloured filled = frames::Recolour(background).colour(frame);
    // The background 0x102030 split into red, green and blue, and opaque, as shown() gives it.
    const std::uint8_t fill[] = {0x10, 0x20, 0x30, 255};
    EXPECT_EQ(shown(filled), pixels({R, fill, G, fill}));

    frames::ColourSettings marked;
    marked.transparent = 7;
    frames::Coloured clear = frames::Recolour(marked).colour(frame);
    EXPECT_EQ(clear.picture[1], 7);
    EXPECT_EQ(clear.picture[3], 7);
    // Opaque pixels must keep off the transparent index, or they would vanish from the picture.
    EXPECT_NE(clear.picture[0], 7);
    EXPECT_NE(clear.picture[2], 7);
}

// The background keeps an index of its own even where the colours must be reduced.
TEST(Recolour, TheBackgroundIsExactAmongManyColours)
{
    Rgba photo = testing_support::photo_like(64, 32, 0);
    // Byte 3 is the alpha of the first pixel, so that pixel must take the background and its index
    // leads to the background's palette entry below.
    std::fill(photo.begin() + 3, photo.begin() + 4, 0);  // one pixel transparent
    frames::ColourSettings settings;
    settings.background = 0x7F7F01;
    frames::Coloured coloured = frames::Recolour(settings).colour(true_colour({64, 32}, photo));
    const std::uint8_t* c = &coloured.palette[3 * std::size_t{coloured.picture[0]}];
    EXPECT_EQ(frames::rgb(c[0], c[1], c[2]), 0x7F7F01u);
}

// One palette for all: a pixel that stays the same keeps its index, dithered or not, and
// dithering spreads its error over the pixels that changed only.
TEST(Recolour, StillPixelsStayStill)
{
    Rgba first = testing_support::photo_like(64, 32, 0), second = first;
    for (std::size_t i = 0; i < 64 * 4; ++i)  // the first line changes
        second[i] = static_cast<std::uint8_t>(255 - second[i]);
    for (frames::Dither dither : {frames::Dither::kNone, frames::Dither::kFloydSteinberg}) {
        SCOPED_TRACE(static_cast<int>(dither));
        frames::ColourSettings settings;
        settings.mode = frames::ColourMode::kGlobal;
        settings.dither = dither;
        frames::Recolour recolour(settings);
        // Both frames are learned before either is coloured, since the one palette has to serve
        // them both.
        recolour.learn(true_colour({64, 32}, first));
        recolour.learn(true_colour({64, 32}, second));
        // The same object colours the two frames in the order they are shown, so the second can be
        // compared with the first.
        frames::Coloured a = recolour.colour(true_colour({64, 32}, first));
        frames::Coloured b = recolour.colour(true_colour({64, 32}, second));
        EXPECT_EQ(a.palette, b.palette);
        // Skipping 64 indices leaves out the first line. From there on the indices themselves must
        // match, which is stricter than matching colours.
        EXPECT_TRUE(std::equal(a.picture.begin() + 64, a.picture.end(), b.picture.begin() + 64));
        if (dither == frames::Dither::kFloydSteinberg) {
            EXPECT_GT(frames::psnr(second, b.picture, b.palette), 20.0);
        }
    }
}

}  // namespace
