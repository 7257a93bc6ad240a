// vumo-fliwrite's inputs end to end: an animated GIF, an animated WebP, true-colour PNGs and FLI
// and FLC files each become a FLIC file that the decoding API (and so vumo-fliexport) plays back
// with the input's pictures, exactly where they have at most 256 colours, and the input's
// schedule; a damaged FLIC file's good frames are kept when asked; and every input fault is one
// line that names the file, with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "anim_writer.h"
#include "animation/animation.h"
#include "png_writer.h"
#include "run_process.h"
#include "temp_dir.h"
#include "tools/frames/colours.h"
#include "tools/frames/framesource.h"
#include "tools/frames/input.h"
#include "tools/writer/fli_writer.h"
#include "truecolour_frames.h"
#include "write_file.h"

namespace {

using testing_support::Disposal;
using testing_support::GifAnimation;
using testing_support::GifImage;
using testing_support::PngKind;
using testing_support::PngPicture;
using testing_support::TempDir;
using Rgba = std::vector<std::uint8_t>;

// Puts the tool's path before the arguments, so a test lists only what a user would type after the
// command. The result carries the exit status and the captured standard error that the tests
// compare.
testing_support::ProcessResult fliwrite(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {VUMO_FLIWRITE};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::run_process(argv, {});
}

// A failed ASSERT in a void helper returns from the helper only. The calling test is marked as
// failed but goes on, so later errors may just follow from this one.
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(testing_support::write_file(path.c_str(), bytes)) << path;
}

// A file that cannot be opened gives an empty vector, not an error, because the iterator of a
// failed stream equals the end iterator at once.
std::vector<std::uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture as it is shown, and when.
struct Shown {
    // Four bytes a pixel, row by row; play() always sets the fourth, the alpha, to 255.
    Rgba rgba;
    std::int64_t start_ms = 0;
    // The colour indices as decoded, and below them the palette as three bytes an index. They are
    // kept beside rgba because two files can show one picture with different indices.
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> colours;
};

// Width, height and speed come from the file's header through the library, so they hold even when
// decoding stops early. An empty status means that every frame decoded.
struct Played {
    vumo::Kind kind{};
    int width = 0, height = 0;
    std::uint32_t speed = 0;
    std::vector<Shown> frames;  // every frame of the file, the repeated ones too
    std::string status;
};

// Decodes the file to its end or to its first fault. The frames before a fault stay in the result,
// which is what the tests of damaged files count.
Played play(const std::string& path)
{
    vumo::Animation animation(path);
    Played played{animation.kind(), animation.width(), animation.height(), animation.speed(), {}, {}};
    while (const vumo::Frame* frame = animation.next()) {
        // The order is that of Shown's members. The picture starts empty and is filled pixel by
        // pixel below, and the library's palette is copied because the frame pointer is only used
        // until the next call of next().
        Shown shown{{}, frame->release_milliseconds, frame->pixels, {frame->colours.begin(), frame->colours.end()}};
        for (std::uint8_t index : frame->pixels) {
            // Three bytes a colour, so index 5 reads bytes 15, 16 and 17.
            const std::uint8_t* c = &frame->colours[3 * std::size_t{index}];
            shown.rgba.insert(shown.rgba.end(), {c[0], c[1], c[2], 255});
        }
        played.frames.push_back(std::move(shown));
    }
    // next() gives null both at the end of the file and at a fault, so only ok() tells the two
    // apart.
    played.status = animation.ok() ? "" : animation.status().message;
    return played;
}

// The pictures that change, with the time each first shows: what a viewer sees.
std::vector<Shown> changes(const std::vector<Shown>& frames)
{
    // Joins the runs of equal frames that a fixed pause makes of a long one. The comparison is of
    // colours shown, not of indices, so a frame that only renumbers its palette is no change. Two
    // equal source frames in a row would be joined too, so inputs checked with expect_schedule()
    // must change at each frame.
    std::vector<Shown> seen;
    for (const Shown& frame : frames)
        if (seen.empty() || seen.back().rgba != frame.rgba)
            seen.push_back(frame);
    return seen;
}

// A source frame as it should look: pixels less than half opaque in the background colour.
Rgba on_background(Rgba rgba, frames::Rgb background = 0)
{
    // Alpha is a threshold here, not a blend: 200 keeps the pixel's colour as it is and becomes
    // 255, while 20 gives the plain background colour. After this no pixel has an alpha other than
    // 255.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        if (rgba[i + 3] >= 128) {
            rgba[i + 3] = 255;
            continue;
        }
        // The background is packed as 0xRRGGBB. For 0x405060 the shifts and the casts to eight
        // bits give 0x40, 0x50 and 0x60.
        rgba[i] = static_cast<std::uint8_t>(background >> 16);
        rgba[i + 1] = static_cast<std::uint8_t>(background >> 8);
        rgba[i + 2] = static_cast<std::uint8_t>(background);
        rgba[i + 3] = 255;
    }
    return rgba;
}

// The expected pictures are read with the frames code under tools/, not by a decoder of the test's
// own. Tests that use this check what happens after reading; a misread input would look the same
// on both sides.
std::vector<frames::Frame> source_frames(const std::string& path)
{
    frames::Input input(path);
    auto source = frames::open_frames(input, {}, frames::Pixels::kDecoded);
    std::vector<frames::Frame> found;
    // next() gives an empty value when no frame is left. Each frame is moved out, so its pixels
    // are not copied.
    while (auto frame = source->next())
        found.push_back(std::move(*frame));
    return found;
}

// Each source frame is seen, in order, at the time the input starts it.
void expect_schedule(const std::vector<Shown>& seen, const std::vector<frames::Frame>& source, frames::Rgb background)
{
    // Must be an ASSERT: the loop indexes both lists by one counter and would run past the end of
    // the shorter one.
    ASSERT_EQ(seen.size(), source.size());
    std::int64_t start = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(seen[i].rgba, on_background(frames::rgba_of(source[i]), background));
        EXPECT_EQ(seen[i].start_ms, start);
        // A start is the sum of the durations before it. For 200, 100, 100 and 50 ms the starts
        // are 0, 200, 300 and 400. A frame without a duration adds nothing.
        start += source[i].duration_ms.value_or(0);
    }
}

// Four images that need each way of disposing of a frame, on a 6 x 3 canvas. The delays are in
// hundredths of a second, so 20 is 200 ms.
GifAnimation moving_gif()
{
    GifAnimation gif{6, 3, {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {250, 250, 250}}, {}};
    // Each image gives x, y, width, height, indices, own palette, transparent index (-1 for none),
    // disposal and delay. The first fills the canvas with red. The second draws three green
    // pixels, its index 3 being transparent, and its 2 x 2 area is then cleared. The third, a blue
    // line, is undone before the fourth, which has two colours of its own. The cleared area stays
    // see-through in the last two frames, and that is where a background colour shows.
    gif.images = {
        GifImage{0, 0, 6, 3, std::vector<std::uint8_t>(18, 0), {}, -1, Disposal::kNone, 20},
        GifImage{1, 0, 2, 2, {1, 3, 1, 1}, {}, 3, Disposal::kBackground, 10},
        GifImage{2, 1, 3, 1, {2, 2, 2}, {}, -1, Disposal::kPrevious, 10},
        GifImage{4, 2, 2, 1, {0, 1}, {{5, 6, 7}, {250, 0, 250}}, -1, Disposal::kNone, 5},
    };
    return gif;
}

// ---- Round trips -------------------------------------------------------------------------------

// GIF to FLC to GIF: the converter's GIF, read back, shows the source's pictures (its cleared
// pixels in the background colour) at the source's times.
TEST(FliwriteInputs, AnAnimatedGifComesBackThroughTheConverter)
{
    TempDir dir;
    const std::string gif = dir.file("in.gif"), flc = dir.file("out.flc"), back = dir.file("back.gif");
    ASSERT_TRUE(testing_support::write_gif(gif, moving_gif()));
    // The colour is given with its leading # here; another test gives one without, so both forms
    // are covered.
    auto run = fliwrite({"-o", flc, "--background", "#405060", gif});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Played played = play(flc);
    EXPECT_EQ(played.kind, vumo::Kind::kFlc);
    EXPECT_EQ(played.speed, 50u) << "the greatest common divisor of 200, 100, 100 and 50 ms";
    // An FLC file has one pause for all its frames, so a longer frame is written several times:
    // 200 ms at 50 ms a frame is 4 frames.
    EXPECT_EQ(played.frames.size(), 9u) << "4 + 2 + 2 + 1 pauses of 50 ms";
    std::vector<frames::Frame> source = source_frames(gif);
    // changes() joins the 9 frames into 4 again before they are compared with the GIF's own 4.
    expect_schedule(changes(played.frames), source, 0x405060);

    auto exported = testing_support::run_process({VUMO_FLIEXPORT, flc, "-o", back}, {});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::vector<frames::Frame> again = source_frames(back);
    // Four frames again, not nine: the repeated ones must come back as one frame with the whole
    // duration, or the durations below could not match.
    ASSERT_EQ(again.size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        // The two sides take different backgrounds on purpose. The source's cleared pixels become
        // 405060, as the tool was told, while a pixel that came back see-through would become
        // black and fail the comparison.
        EXPECT_EQ(on_background(again[i].rgba), on_background(source[i].rgba, 0x405060));
        EXPECT_EQ(again[i].duration_ms, source[i].duration_ms);
    }
}

TEST(FliwriteInputs, AnAnimatedWebpBecomesFlcWithItsTimes)
{
    TempDir dir;
    Rgba a = testing_support::pixel_art(8, 4, 0), b = a, c = a;
    // One changed byte is enough to make a frame count as a new picture, so the three frames are
    // not joined by changes().
    b[0] = 1;
    c[3] = 0;  // a pixel cleared
    const std::string webp = dir.file("in.webp"), flc = dir.file("out.flc");
    ASSERT_TRUE(testing_support::write_webp(webp, 8, 4, {{a, 40}, {b, 80}, {c, 40}}, true));
    auto run = fliwrite({"-o", flc, webp});
    ASSERT_EQ(run.status, 0) << run.err;
    Played played = play(flc);
    // The greatest common divisor of 40, 80 and 40 ms is 40, which makes 1 + 2 + 1 = 4 frames in
    // the file.
    EXPECT_EQ(played.speed, 40u);
    EXPECT_EQ(played.frames.size(), 4u);
    // Without --background the cleared pixel is expected in black.
    expect_schedule(changes(played.frames), source_frames(webp), 0);
}

// Where no pause keeps every start, the one that errs least, and a line that says by how much.
TEST(FliwriteInputs, SaysHowFarStartsMoveWhereNoPauseKeepsThem)
{
    TempDir dir;
    Rgba a = testing_support::pixel_art(8, 4, 0), b = a, c = a;
    b[0] = 1;
    c[0] = 2;
    const std::string webp = dir.file("in.webp"), flc = dir.file("out.flc");
    // 33, 33 and 34 ms have no common divisor but 1 ms. Three pauses of 33 ms add up to 99 ms
    // where the input has 100, so they are 1 ms apart.
    ASSERT_TRUE(testing_support::write_webp(webp, 8, 4, {{a, 33}, {b, 33}, {c, 34}}, true));
    auto run = fliwrite({"-o", flc, webp});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole of standard error is compared while the status is 0: this line is a notice about a
    // file that was written, not a fault.
    EXPECT_EQ(run.err, "vumo-fliwrite: at a pause of 33.0 ms, frames start up to 1.0 ms from their times in the input\n");
    EXPECT_EQ(play(flc).speed, 33u);
}

// True-colour PNGs of every kind, at most 256 colours in all, come through exactly.
TEST(FliwriteInputs, TrueColourPngsOfFewColoursComeThroughExactly)
{
    TempDir dir;
    std::vector<std::string> args = {"-o", dir.file("out.flc")};
    std::vector<Rgba> expected;
    // One row for each PNG written: its kind and its bits a sample. Grey is the one with 16 bits,
    // so the reader has to bring it down to 8.
    struct Kind {
        PngKind kind;
        int bit_depth;
        int samples;
    } kinds[] = {{PngKind::kRgb, 8, 3}, {PngKind::kRgba, 8, 4}, {PngKind::kGrey, 16, 2}, {PngKind::kGreyAlpha, 8, 2}};
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        PngPicture png;
        png.kind = kinds[k].kind;
        png.bit_depth = kinds[k].bit_depth;
        png.width = 9;
        png.height = 7;
        Rgba rgba;
        for (int i = 0; i < 63; ++i) {
            // i runs to 62, so the value is at most 62 * 4 + 3 = 251 and fits a byte. Adding k
            // gives each file values of its own. With 63 colours in each opaque file, 57 in each
            // with alpha and one background, the total is 241, below the limit of 256 that an
            // exact result needs.
            auto v = static_cast<std::uint8_t>(i * 4 + static_cast<int>(k));
            // Pixels 3, 13, 23, 33, 43 and 53. Only the two kinds with an alpha channel make use
            // of it.
            bool clear = i % 10 == 3;
            // Samples go in as the PNG stores them; the picture expected from them is worked out
            // separately below.
            switch (png.kind) {
            case PngKind::kRgb: png.samples.insert(png.samples.end(), {v, static_cast<std::uint8_t>(255 - v), 7}); break;
            case PngKind::kRgba:
                png.samples.insert(png.samples.end(), {7, v, v, static_cast<std::uint8_t>(clear ? 0 : 255)});
                break;
            case PngKind::kGrey: png.samples.insert(png.samples.end(), {v, v}); break;  // 16 bits: v * 257
            // Alpha 20 and 200 lie on either side of the threshold of 128 without being its
            // extremes, so a tool that blended them would give colours that differ from the
            // expected ones.
            default: png.samples.insert(png.samples.end(), {v, static_cast<std::uint8_t>(clear ? 20 : 200)}); break;
            }
            std::uint8_t r = png.kind == PngKind::kRgb ? v : png.kind == PngKind::kRgba ? 7 : v;
            std::uint8_t g = png.kind == PngKind::kRgb ? static_cast<std::uint8_t>(255 - v) : v;
            std::uint8_t b = png.kind == PngKind::kRgb ? 7 : v;
            bool see_through = clear && (png.kind == PngKind::kRgba || png.kind == PngKind::kGreyAlpha);
            // see_through leaves out the RGB and grey kinds, whose pixels are opaque whatever
            // clear says.
            rgba.insert(rgba.end(), {r, g, b, static_cast<std::uint8_t>(see_through ? 0 : 255)});
        }
        args.push_back(dir.file("f" + std::to_string(k) + ".png"));
        ASSERT_TRUE(testing_support::write_png(args.back(), png));
        expected.push_back(on_background(rgba, 0xFF8000));
    }
    // Put before -o and without the #; the value is the same as the 0xFF8000 used for the expected
    // pictures.
    args.insert(args.begin(), {"--background", "ff8000"});
    auto run = fliwrite(args);
    ASSERT_EQ(run.status, 0) << run.err;
    Played played = play(dir.file("out.flc"));
    // One frame for each PNG: still pictures have no times of their own, so none is repeated.
    ASSERT_EQ(played.frames.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(played.frames[k].rgba, expected[k]) << "frame " << k + 1;
}

// FLI to FLC (--flc, since 320 x 200 frames make FLI) and back: the same pictures, colours and
// pace; and a FLI file rewritten as FLI keeps its speed word exactly.
TEST(FliwriteInputs, FliToFlcToFliKeepsPicturesColoursAndTimes)
{
    TempDir dir;
    std::vector<writer::Picture> pictures;
    std::vector<writer::Palette> palettes;
    for (int i = 0; i < 3; ++i) {
        writer::Picture picture(writer::kPixels);
        writer::Palette palette(writer::kPaletteBytes);
        // The pixel at column x and row y is (y + x * (i + 1)) mod 256, so the slant of the
        // pattern changes from frame to frame.
        for (std::size_t p = 0; p < picture.size(); ++p)
            picture[p] = static_cast<std::uint8_t>((p / 320 + p % 320 * static_cast<std::size_t>(i + 1)) % 256);
        for (std::size_t c = 0; c < palette.size(); ++c)
            palette[c] = static_cast<std::uint8_t>((c * 7 + static_cast<std::size_t>(i)) % 64);
        pictures.push_back(picture);
        palettes.push_back(palette);
    }
    const std::string fli = dir.file("in.fli"), flc = dir.file("mid.flc"), again = dir.file("again.fli"),
                      same = dir.file("same.fli");
    // The palettes hold 6-bit components, 0 to 63, as FLI stores them, and 7 is the file's speed
    // word.
    write_bytes(fli, writer::animation(pictures, palettes, 7));
    ASSERT_EQ(fliwrite({"--flc", "-o", flc, fli}).status, 0);
    // No option is needed to go back: frames of 320 x 200 make a FLI file unless --flc is given.
    ASSERT_EQ(fliwrite({"-o", again, flc}).status, 0);
    ASSERT_EQ(fliwrite({"-o", same, fli}).status, 0);
    Played source = play(fli), middle = play(flc), back = play(again), kept = play(same);
    EXPECT_EQ(middle.kind, vumo::Kind::kFlc);
    EXPECT_EQ(middle.speed, 98u) << "7 x 65 clock units, 97.6 ms";
    EXPECT_EQ(back.kind, vumo::Kind::kFli);
    // One speed step is 97.6 / 7, or about 13.95 ms, so the 98 ms of the FLC file are 7.03 steps
    // and round back to 7.
    EXPECT_EQ(back.speed, 7u);
    EXPECT_EQ(kept.speed, 7u);
    for (const Played* played : {&middle, &back, &kept}) {
        ASSERT_EQ(played->frames.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            // Indices and palettes are compared, not just the colours shown, so a tool that
            // renumbered the colours would fail although the picture looked the same.
            EXPECT_EQ(played->frames[i].pixels, source.frames[i].pixels);
            EXPECT_EQ(played->frames[i].colours, source.frames[i].colours);
        }
    }
    EXPECT_EQ(read_bytes(same), read_bytes(fli)) << "the same frames from the same writer";
}

// A damaged FLI file: without --keep-good, nothing is written; with it, the frames before the
// damage, and the decoder's message.
TEST(FliwriteInputs, KeepGoodWritesTheFramesBeforeTheDamage)
{
    TempDir dir;
    std::vector<writer::Picture> pictures;
    for (int i = 0; i < 4; ++i) {
        writer::Picture picture(writer::kPixels);
        // From one frame to the next every pixel moves by 977 mod 251 = 224, so no part of a frame
        // can be left out as unchanged and each frame takes much room in the file.
        for (std::size_t p = 0; p < picture.size(); ++p)
            picture[p] = static_cast<std::uint8_t>((p * 31 + static_cast<std::size_t>(i) * 977) % 251);
        pictures.push_back(picture);
    }
    // After the 128 bytes of header come five frames, the four pictures and the ring frame. That
    // is why the cut below counts in fifths: two of them reach about the start of frame 3, and 600
    // bytes more go into it.
    std::vector<std::uint8_t> bytes = writer::animation(pictures, std::vector<writer::Palette>(4, writer::Palette(768, 9)), 3);
    Played whole;
    {
        const std::string good = dir.file("good.fli");
        write_bytes(good, bytes);
        // The undamaged file is decoded first, as the reference for the frames that survive.
        whole = play(good);
    }
    // Cut in the middle of frame 3.
    std::size_t cut = 128 + 2 * (bytes.size() - 128) / 5 + 600;
    bytes.resize(cut);
    const std::string damaged = dir.file("damaged.fli"), out = dir.file("out.fli");
    write_bytes(damaged, bytes);
    Played partial = play(damaged);
    ASSERT_FALSE(partial.status.empty());
    // The count is taken from the library, so the test asks that the tool and the library agree on
    // which frames are good.
    const std::size_t good_frames = partial.frames.size();
    ASSERT_GE(good_frames, 1u);

    auto refused = fliwrite({"-o", out, damaged});
    EXPECT_EQ(refused.status, 1);
    // Frames are numbered from 1 in messages, so the first bad one is the number of good frames
    // plus 1.
    EXPECT_EQ(refused.err, "vumo-fliwrite: " + damaged + ": frame " + std::to_string(good_frames + 1) + ": " +
                               partial.status + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    auto kept = fliwrite({"--keep-good", "-o", out, damaged});
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.err, "vumo-fliwrite: " + damaged + ": frame " + std::to_string(good_frames + 1) + ": " +
                            partial.status + "\n");
    Played written = play(out);
    // The shortened file must itself be whole: it plays to its end without an error.
    EXPECT_EQ(written.status, "");
    ASSERT_EQ(written.frames.size(), good_frames);
    for (std::size_t i = 0; i < good_frames; ++i)
        EXPECT_EQ(written.frames[i].pixels, whole.frames[i].pixels);

    // Read twice (once for the colours of all frames), the message is still said once.
    auto twice = fliwrite({"--keep-good", "--colours", "global", "-o", out, damaged});
    EXPECT_EQ(twice.status, 0);
    EXPECT_EQ(twice.err, kept.err);
    EXPECT_EQ(play(out).frames.size(), good_frames);
}

// ---- Colours -----------------------------------------------------------------------------------

// A game's palette, as a GIMP file: the file's colours exactly as given, the reserved indices in
// no pixel, and into FLI each component the nearest 6-bit one.
TEST(FliwriteInputs, AFixedPaletteIsUsedAsGiven)
{
    TempDir dir;
    const std::string gpl = dir.file("game.gpl"), png = dir.file("in.png");
    std::string text = "GIMP Palette\nName: game\n";
    // Sixteen colours: red rises from 0 to 255 in steps of 17, green falls by the same steps, and
    // blue runs from 0 to 75.
    for (int i = 0; i < 16; ++i)
        text += std::to_string(i * 17) + " " + std::to_string(255 - i * 17) + " " + std::to_string(i * 5) + "\n";
    write_bytes(gpl, {text.begin(), text.end()});
    PngPicture picture;
    picture.kind = PngKind::kRgb;
    picture.width = 320;
    picture.height = 200;
    Rgba photo = testing_support::photo_like(320, 200, 0);
    // The photo has four bytes a pixel and the PNG kind takes three, so the alpha is dropped.
    for (std::size_t i = 0; i < photo.size(); i += 4)
        picture.samples.insert(picture.samples.end(), {photo[i], photo[i + 1], photo[i + 2]});
    ASSERT_TRUE(testing_support::write_png(png, picture));
    for (const char* out : {"out.flc", "out.fli"}) {
        SCOPED_TRACE(out);
        // Indices 0, 1 and 5 all lie inside the 16 colours given, so without --reserve the photo
        // could well use them.
        std::vector<std::string> args = {"--fixed-palette", gpl, "--reserve", "0,1,5", "-o", dir.file(out), png};
        if (std::string(out) == "out.flc")
            args.insert(args.begin(), "--flc");
        auto run = fliwrite(args);
        ASSERT_EQ(run.status, 0) << run.err;
        Played played = play(dir.file(out));
        ASSERT_EQ(played.frames.size(), 1u);
        std::set<int> used(played.frames[0].pixels.begin(), played.frames[0].pixels.end());
        EXPECT_EQ(used.count(0) + used.count(1) + used.count(5), 0u);
        // The palette gives only 16 colours, so no pixel may point past index 15.
        EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](int i) { return i < 16; }));
        for (int i = 0; i < 16; ++i) {
            const int want[] = {i * 17, 255 - i * 17, i * 5};
            for (int c = 0; c < 3; ++c) {
                int got = played.frames[0].colours[static_cast<std::size_t>(3 * i + c)];
                // FLC keeps the 8-bit value. For FLI it is rounded to 6 bits and widened again as
                // the decoder shows it: 17 gives (17 * 63 + 127) / 255 = 4, shown as 16, and 238
                // gives 59, shown as 239.
                int expect = played.kind == vumo::Kind::kFlc ? want[c] : (((want[c] * 63 + 127) / 255) << 2) | (((want[c] * 63 + 127) / 255) >> 4);
                EXPECT_EQ(got, expect) << "colour " << i;
            }
        }
    }
}

// Many colours: one palette for every frame of --colours global, a palette each otherwise, and
// the pictures near their source.
TEST(FliwriteInputs, ManyColoursAreReduced)
{
    TempDir dir;
    std::vector<std::string> pngs;
    std::vector<Rgba> sources;
    for (int f = 0; f < 3; ++f) {
        PngPicture picture;
        picture.kind = PngKind::kRgba;
        picture.width = 96;
        picture.height = 64;
        // The last argument differs by 8 from one picture to the next, so the frames are related
        // but not equal.
        picture.samples = testing_support::photo_like(96, 64, 8 * f);
        sources.push_back(picture.samples);
        pngs.push_back(dir.file("p" + std::to_string(f) + ".png"));
        ASSERT_TRUE(testing_support::write_png(pngs.back(), picture));
    }
    for (const char* mode : {"global", "per-frame"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = {"--colours", mode, "-o", dir.file("out.flc")};
        args.insert(args.end(), pngs.begin(), pngs.end());
        auto run = fliwrite(args);
        ASSERT_EQ(run.status, 0) << run.err;
        Played played = play(dir.file("out.flc"));
        ASSERT_EQ(played.frames.size(), 3u);
        for (std::size_t f = 0; f < 3; ++f) {
            writer::Palette palette(played.frames[f].colours.begin(), played.frames[f].colours.end());
            // Reducing the colours loses detail, so the test asks for a least likeness of 30 dB
            // and not for equal pixels.
            EXPECT_GE(frames::psnr(sources[f], played.frames[f].pixels, palette), 30.0);
            if (std::string(mode) == "global") {
                EXPECT_EQ(played.frames[f].colours, played.frames[0].colours);
            }
        }
        if (std::string(mode) == "per-frame") {
            // The first and last frames are compared, whose sources lie furthest apart.
            EXPECT_NE(played.frames[2].colours, played.frames[0].colours);
        }
    }
}

// ---- Sizes -------------------------------------------------------------------------------------

// An 8 x 4 picture fitted to 320 x 200 is 320 x 160 between bars of 20 lines, and makes FLI.
TEST(FliwriteInputs, FitScalesBetweenBars)
{
    TempDir dir;
    PngPicture picture;
    picture.kind = PngKind::kRgb;
    picture.width = 8;
    picture.height = 4;
    // Red rises by 8 a pixel, from 0 to 248, so each of the 32 pixels has a colour of its own and
    // can be told apart after scaling.
    for (int i = 0; i < 32; ++i)
        picture.samples.insert(picture.samples.end(), {static_cast<std::uint8_t>(i * 8), 100, 200});
    const std::string png = dir.file("small.png"), out = dir.file("out.fli");
    ASSERT_TRUE(testing_support::write_png(png, picture));
    auto run = fliwrite({"--fit", "320x200", "--background", "00FF00", "-o", out, png});
    ASSERT_EQ(run.status, 0) << run.err;
    Played played = play(out);
    ASSERT_EQ(played.kind, vumo::Kind::kFli);
    // at() throws if the file has no frame, where an index would read past the end of the list.
    const Rgba& rgba = played.frames.at(0).rgba;
    auto at = [&](int x, int y) {
        auto i = static_cast<std::size_t>(4 * (320 * y + x));
        // The range stops before the alpha byte, so it holds red, green and blue.
        return std::vector<std::uint8_t>(&rgba[i], &rgba[i + 3]);
    };
    EXPECT_EQ(at(0, 0), (std::vector<std::uint8_t>{0, 255, 0}));
    EXPECT_EQ(at(319, 199), (std::vector<std::uint8_t>{0, 255, 0}));
    // The scale is the smaller of 320 / 8 = 40 and 200 / 4 = 50, so the picture starts below a bar
    // of (200 - 160) / 2 = 20 lines. Its first pixel is (0, 100, 200): 100 becomes 25 of 63 and is
    // shown as 101, and 200 becomes 49 and is shown as 199.
    EXPECT_EQ(at(0, 20), (std::vector<std::uint8_t>{0, 101, 199})) << "pixel (0, 0), in 6 bits";
    EXPECT_EQ(at(319, 179), at(280, 140)) << "pixel (7, 3) covers 40 x 40";
    EXPECT_NE(at(0, 20), at(40, 20));
}

// ---- Faults ------------------------------------------------------------------------------------

TEST(FliwriteInputs, RefusesInputsItCannotUse)
{
    TempDir dir;
    const std::string gif = dir.file("in.gif"), out = dir.file("out.flc");
    ASSERT_TRUE(testing_support::write_gif(gif, moving_gif()));
    std::vector<std::uint8_t> gif_bytes = read_bytes(gif);
    const std::string cut_gif = dir.file("cut.gif"), huge_gif = dir.file("huge.gif"), cut_webp = dir.file("cut.webp"),
                      png = dir.file("other.png"), raw_pal = dir.file("raw.pal");
    // Ten bytes fewer end the file within its last image, so the first three frames are still good
    // and the message names frame 4.
    write_bytes(cut_gif, std::vector<std::uint8_t>(gif_bytes.begin(), gif_bytes.end() - 10));
    // Only a GIF header, with sizes in little-endian order: 0x2001 is 8193 and 0x2000 is 8192,
    // together 8192 pixels more than 2^26. No image follows, so the size must be refused from the
    // header alone.
    write_bytes(huge_gif, {'G', 'I', 'F', '8', '9', 'a', 0x01, 0x20, 0x00, 0x20, 0, 0, 0});
    ASSERT_TRUE(testing_support::write_webp(cut_webp, 4, 2, {{Rgba(32, 255), 10}}, true));
    std::vector<std::uint8_t> webp_bytes = read_bytes(cut_webp);
    webp_bytes.resize(webp_bytes.size() - 8);
    write_bytes(cut_webp, webp_bytes);
    PngPicture other;
    other.kind = PngKind::kGrey;
    other.width = 7;
    other.height = 5;
    other.samples.assign(35, 9);
    ASSERT_TRUE(testing_support::write_png(png, other));
    // 768 bytes are the right length for a raw palette, but the length does not say whether the
    // components have 6 or 8 bits.
    write_bytes(raw_pal, std::vector<std::uint8_t>(768, 1));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // 1 for a fault found in an input, 2 for a command line that is wrong whatever the files
        // hold.
        int status;
        std::string message;
    } cases[] = {
        // clang-format off
        {"a corrupt GIF", {cut_gif}, 1, cut_gif + ": frame 4: damaged GIF: "},
        {"a GIF of more than 2^26 pixels", {huge_gif}, 1,
         huge_gif + ": is 8193x8192 pixels, more than the 67108864 (2^26) that a frame may have\n"},
        {"a corrupt WebP", {cut_webp}, 1, cut_webp + ": damaged WebP: "},
        {"a frame of another size", {gif, png}, 1,
         png + ": is 7x5 pixels, but the first frame is 6x3: all frames must be one size (or give --fit)\n"},
        {"a frame of another size in an animation", {png, gif}, 1,
         gif + ": frame 1 is 6x3 pixels, but the first frame is 7x5"},
        {"a raw fixed palette without its bits", {"--fixed-palette", raw_pal, gif}, 1,
         raw_pal + ": is 768 raw bytes: say whether they are 6-bit or 8-bit components with --palette-bits\n"},
        {"an unknown colour mode", {"--colours", "many", gif}, 2,
         "--colours must be one of auto, global, per-frame, not \"many\"\n"},
        {"a reserved index past 255", {"--reserve", "3,256", gif}, 2,
         "--reserve takes colour indices from 0 to 255, not \"256\"\n"},
        {"every index reserved", {"--transparent", "0", "--reserve", "0," + [] {
              // Lists 1 to 255; with the 0 put before it, all 256 indices are reserved.
              std::string all; for (int i = 1; i < 256; ++i) all += (i > 1 ? "," : "") + std::to_string(i); return all;
          }(), gif}, 2, "--reserve and --transparent leave no index for the pictures' colours\n"},
        {"a fit of no size", {"--fit", "0x5", gif}, 2, "--fit must be WxH, 1 to 65535 pixels a side"},
        {"a background by name", {"--background", "red", gif}, 2,
         "--background must be a colour as RRGGBB in hex (#1a2b3c), not \"red\"\n"},
        {"--palette-bits alone", {"--palette-bits", "6", gif}, 2,
         "--palette-bits says what a raw --fixed-palette holds; add --fixed-palette\n"},
        {"colour options for raw pictures", {"--colours", "global", "--raw", "-p", raw_pal, gif}, 2,
         "--raw pictures keep their indices and palettes: "},
        {"an unknown dither", {"--dither", "ordered", gif}, 2,
         "--dither must be one of none, floyd-steinberg, not \"ordered\"\n"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto run = fliwrite(args);
        EXPECT_EQ(run.status, c.status);
        // Finding the text at position 0 means that the message starts with it; some rows leave
        // out the end of the line.
        EXPECT_EQ(run.err.rfind("vumo-fliwrite: " + c.message, 0), 0u) << run.err;
        // All cases share one output name, so a file left by any of them would be seen.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A pipe cannot be read twice: it is held in a temporary file, so that a GIF given as one still
// has its times surveyed before its frames are written, with one palette for all.
TEST(FliwriteInputs, AnInputFromAPipeIsReadTwice)
{
    TempDir dir;
    const std::string gif = dir.file("in.gif"), out = dir.file("out.flc");
    ASSERT_TRUE(testing_support::write_gif(gif, moving_gif()));
    // The shell takes the tool, the output and the GIF as $0, $1 and $2, so paths need no quoting
    // inside the script. With exec the status is the tool's own.
    auto run = testing_support::run_process(
        {"/bin/sh", "-c", "exec \"$0\" --colours global -o \"$1\" /dev/stdin < \"$2\"", VUMO_FLIWRITE, out, gif}, {});
    ASSERT_EQ(run.status, 0) << run.err;
    Played played = play(out);
    // The pause of 50 ms follows from all four durations, so they must be known before the first
    // frame is written.
    EXPECT_EQ(played.speed, 50u);
    expect_schedule(changes(played.frames), source_frames(gif), 0);
}

}  // namespace
