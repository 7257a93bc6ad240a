// vumo-fliwrite as a user runs it, checked through the library: every frame that the library
// decodes from the file it wrote is the picture it was given, in the palette it was given, and
// the ring frame leads back to the first.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fli/errval.h"
#include "fli/flinext.h"
#include "fli/flirecs.h"
#include "fli/openfli.h"
#include "fli_fixtures.h"
#include "pc/dosfile.h"
#include "pc/vgavars.h"
#include "png_writer.h"
#include "run_process.h"
#include "sanitizers.h"
#include "test_machine.h"
#include "temp_dir.h"
#include "tools/frames/pngframe.h"
#include "tools/writer/flc_writer.h"

namespace {

using testing_support::noise_picture;
using testing_support::PngPicture;
using testing_support::TempDir;
using testing_support::Rgb8;
using testing_support::TestMachine;
using writer::Palette;
using writer::Picture;

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // The file is closed before the helper returns, so all its bytes are there when the tool is
    // started next. A failed open ends this helper only, not the test that called it.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

// Gives an empty vector for a file that cannot be opened, so a comparison with known bytes fails
// instead of throwing.
std::vector<std::uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for the tool to end and returns its status with both output streams, which the tests
// compare separately.
testing_support::ProcessResult fliwrite(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {VUMO_FLIWRITE};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::run_process(argv, {});
}

// The tool run by a shell that first limits the size of any file it writes to `blocks` blocks
// (512 or 1024 bytes each, as the shell counts them).
testing_support::ProcessResult fliwrite_with_file_limit(int blocks, const std::vector<std::string>& args)
{
    // The limit is set in the shell and inherited by the tool. The exec puts the tool in the
    // shell's place, so the status seen is its own, and the && keeps it from running without the
    // limit.
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\"",
                                     VUMO_FLIWRITE};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::run_process(argv, {});
}

// ---- What the library decodes ------------------------------------------------------------------

struct Shown {
    // The colour indices on the emulated screen after this frame.
    Picture picture;
    // The palette is taken from two places, the emulated display's colour registers and the
    // library's own map, and expect_round_trip() checks that both follow the file.
    Palette dac;
    Palette map;
};

// If the file cannot be opened, the counts stay 0 and the list stays empty, and
// expect_round_trip() then stops at its first check.
struct Decoded {
    int frame_count = 0;
    int speed = 0;
    std::vector<Shown> frames;  // the ring frame last
};

Decoded decode(const std::string& path)
{
    // The machine must be set up before any library call and outlive them all: the decoder draws
    // on its screen and sets its colour registers.
    TestMachine m;
    StackRecord head(sizeof(Flihead));
    Errval f = fli_open(testing_support::put_name(path), head.at());
    // The function returns a value, so ASSERT cannot be used here; EXPECT marks the failure and
    // the return below ends the work.
    EXPECT_GE(f, 0) << path;
    Decoded decoded;
    if (f < 0)
        return decoded;
    auto header = far_load<Flihead>(head.at());
    decoded.frame_count = header.frame_count;
    decoded.speed = header.speed;
    // One pass more than frame_count reads the ring frame. Frames hold changes to the screen
    // before them, so they must be read in order and onto the same screen.
    for (int i = 0; i <= decoded.frame_count; ++i) {
        EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 1), ERR_NONE) << "frame " << i + 1;
        const auto& dac = m.pc.dac().colors();
        decoded.frames.push_back({testing_support::video_picture(), Palette(dac.begin(), dac.end()),
                                  testing_support::colour_map(zo_colors)});
    }
    // One more read must find the end of the file, which shows that nothing follows the ring
    // frame.
    EXPECT_EQ(fli_read_display_frame(f, &zo_screen, 1), ERR_SHORT_READ) << "something after the ring frame";
    dos_close(f);
    return decoded;
}

void expect_round_trip(const Decoded& decoded, const std::vector<Picture>& pictures,
                       const std::vector<Palette>& palettes)
{
    // Both checks are ASSERTs because the loop uses the same index for all the lists.
    ASSERT_EQ(decoded.frame_count, static_cast<int>(pictures.size()));
    ASSERT_EQ(decoded.frames.size(), pictures.size() + 1);
    for (std::size_t i = 0; i <= pictures.size(); ++i) {
        // With 3 pictures the indices 0, 1, 2, 3 give 0, 1, 2, 0.
        std::size_t want = i % pictures.size();  // the ring frame shows the first again
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        // Compared inside EXPECT_TRUE, so a failure does not print two lists of 64000 pixels.
        EXPECT_TRUE(decoded.frames[i].picture == pictures[want]);
        EXPECT_EQ(decoded.frames[i].dac, palettes[want]);
        EXPECT_EQ(decoded.frames[i].map, palettes[want]);
    }
}

// ---- Frames ------------------------------------------------------------------------------------

Picture stripes(int colors)
{
    // The value is column plus twice the row, modulo the number of colours, so each row is the one
    // above moved by two pixels. Row 1, column 1 gives 3 when there are more than 3 colours.
    Picture picture(writer::kPixels);
    for (int i = 0; i < writer::kPixels; ++i)
        picture[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i % 320 + 2 * (i / 320)) % colors);
    return picture;
}

std::vector<Rgb8> colours(int count, unsigned seed)
{
    // The generator gives the same sequence for the same seed, so a palette can be made again from
    // its seed. Each component is the low 8 bits of one number.
    std::mt19937 random(seed);
    std::vector<Rgb8> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back({static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                           static_cast<std::uint8_t>(random())});
    return palette;
}

// The palette that a PNG palette becomes: 6-bit components, black past its end.
Palette six_bit(const std::vector<Rgb8>& palette)
{
    // Starts as all zeros, so the indices past the end of a short palette are black, as the tool
    // must write them.
    Palette six(writer::kPaletteBytes, 0);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        six[3 * i] = frames::six_bits(palette[i].r);
        six[3 * i + 1] = frames::six_bits(palette[i].g);
        six[3 * i + 2] = frames::six_bits(palette[i].b);
    }
    return six;
}

// The indices in the picture must fit both the palette and the bit depth: below 16 at 4 bits,
// below 2 at 1 bit.
struct PngFrame {
    Picture picture;
    std::vector<Rgb8> palette;
    int bit_depth = 8;
    bool interlaced = false;
};

std::string write_png_frame(const TempDir& dir, int n, const PngFrame& frame)
{
    PngPicture png;
    png.samples = frame.picture;
    png.palette = frame.palette;
    png.bit_depth = frame.bit_depth;
    png.interlaced = frame.interlaced;
    // Adding 100 keeps the names of one length, so frame 0 is frame100.png, a name that another
    // test expects in its directory listing.
    std::string path = dir.file("frame" + std::to_string(100 + n) + ".png");
    EXPECT_TRUE(testing_support::write_png(path, png));
    return path;
}

Palette raw_palette(unsigned seed)
{
    // Components stay within 0 to 63, the range that a raw palette may have. Tests call this again
    // with the same seed where they need the palette that they wrote.
    std::mt19937 random(seed);
    Palette palette(writer::kPaletteBytes);
    for (auto& c : palette)
        c = static_cast<std::uint8_t>(random() % 64);
    return palette;
}

// ---- Round trips -------------------------------------------------------------------------------

TEST(FliwriteRoundTrip, PngFramesOfEveryKind)
{
    std::vector<Rgb8> full = colours(256, 1), other = colours(256, 2);
    Picture moved = stripes(256);
    for (int y = 60; y < 90; ++y)
        for (int x = 100; x < 140; ++x)
            moved[static_cast<std::size_t>(y * 320 + x)] = 255;
    // The order matters, because each frame is written as its difference from the one before.
    // Moving a row changes which kind of difference is tried.
    std::vector<PngFrame> frames = {
        // clang-format off
        {stripes(256), full},                            // the first: every colour and pixel
        {stripes(256), other},                           // colours only
        {moved, other},                                  // a few lines
        {Picture(writer::kPixels, 0), other},         // a black screen
        {noise_picture(3, 256), other},                  // no shorter form than the picture itself
        {noise_picture(3, 256), other},                  // nothing changes
        {stripes(16), colours(16, 4), 4, true},          // a short palette, 4 bits, interlaced
        {noise_picture(5, 2), colours(2, 6), 1, false},  // 1 bit
        {stripes(256), full},                            // the first again: an empty ring frame
        // clang-format on
    };
    TempDir dir;
    std::vector<std::string> args = {"-s", "3", "-o", dir.file("out.fli")};
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        args.push_back(write_png_frame(dir, static_cast<int>(i), frames[i]));
        pictures.push_back(frames[i].picture);
        // The PNG palettes have 8 bits a component, while a FLI file holds 6, so the expected
        // palettes are reduced first.
        palettes.push_back(six_bit(frames[i].palette));
    }

    auto run = fliwrite(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // A run that succeeds prints nothing on either stream.
    EXPECT_EQ(run.out + run.err, "");
    Decoded decoded = decode(dir.file("out.fli"));
    EXPECT_EQ(decoded.speed, 3);
    expect_round_trip(decoded, pictures, palettes);
}

TEST(FliwriteRoundTrip, RawPicturesTakeTheLastPaletteBeforeThem)
{
    TempDir dir;
    Palette a = raw_palette(10), b = raw_palette(11);
    // The second and third pictures show the same square moved by 4 columns and 2 rows, so only a
    // small part changes between them.
    std::vector<Picture> pictures = {noise_picture(12, 256), testing_support::square_picture(10, 10, 30, 9),
                                     testing_support::square_picture(14, 12, 30, 9), noise_picture(13, 7)};
    for (std::size_t i = 0; i < pictures.size(); ++i)
        write_bytes(dir.file(std::to_string(i) + ".raw"), pictures[i]);
    write_bytes(dir.file("a.pal"), a);
    write_bytes(dir.file("b.pal"), b);

    // The third picture is given twice: the same pixels, with a palette of their own.
    auto run = fliwrite({"-o", dir.file("out.fli"), "--raw", "-p", dir.file("a.pal"), dir.file("0.raw"),
                         dir.file("1.raw"), "-p", dir.file("b.pal"), dir.file("2.raw"), "-p", dir.file("a.pal"),
                         dir.file("2.raw"), "--palette", dir.file("b.pal"), dir.file("3.raw")});
    ASSERT_EQ(run.status, 0) << run.err;
    Decoded decoded = decode(dir.file("out.fli"));
    EXPECT_EQ(decoded.speed, 5) << "the default speed";
    // Five frames from four files: pictures 0 and 1 come under the first palette, picture 2 under
    // the second and again under the first, and picture 3 under the second.
    expect_round_trip(decoded, {pictures[0], pictures[1], pictures[2], pictures[2], pictures[3]}, {a, a, b, a, b});
}

TEST(FliwriteRoundTrip, OneFrame)
{
    TempDir dir;
    PngFrame only = {stripes(100), colours(100, 20)};
    std::string path = write_png_frame(dir, 0, only);
    // Uses the long option names, the lowest speed that is allowed, and -- to end the options.
    auto run = fliwrite({"--speed", "0", "--output", dir.file("out.fli"), "--", path});
    ASSERT_EQ(run.status, 0) << run.err;
    Decoded decoded = decode(dir.file("out.fli"));
    EXPECT_EQ(decoded.speed, 0);
    // With one picture the ring frame leads back to the same picture, so both decoded frames must
    // show it.
    expect_round_trip(decoded, {only.picture}, {six_bit(only.palette)});
}

// ---- The command line --------------------------------------------------------------------------

TEST(FliwriteCommandLine, RefusesWhatItCannotUse)
{
    TempDir dir;
    std::string out = dir.file("out.fli");
    std::string png = write_png_frame(dir, 0, {stripes(4), colours(4, 1)});
    std::string raw = dir.file("p.raw"), pal = dir.file("p.pal");
    write_bytes(raw, Picture(writer::kPixels, 1));
    write_bytes(pal, Palette(writer::kPaletteBytes, 63));
    std::string short_raw = dir.file("short.raw"), long_pal = dir.file("long.pal"), bright = dir.file("bright.pal");
    write_bytes(short_raw, Picture(100, 1));
    // One byte more than a palette has, the smallest excess that must be noticed.
    write_bytes(long_pal, Palette(769, 0));
    Palette too_bright(writer::kPaletteBytes, 0);
    // 64 is the first value that 6 bits cannot hold, and its position is named in the message.
    too_bright[5] = 64;
    write_bytes(bright, too_bright);
    std::string text = dir.file("frame.txt");
    // The start of a PPM picture, a real image format but none that the tool reads, so it has to
    // be refused by its content.
    write_bytes(text, {'P', '6', '\n', '3', '2', '0', ' ', '2', '0', '0', '\n', '2'});

    struct Case {
        const char* name;
        std::vector<std::string> args;
        // 2 for a command line that cannot be used, 1 for a file that cannot.
        int status;
        std::string message;
    } cases[] = {
        // clang-format off
        {"nothing", {}, 2, "vumo-fliwrite: no output file (-o OUT.fli)\nUsage: vumo-fliwrite "},
        {"no frames", {"-o", out}, 2, "vumo-fliwrite: no frames\n"},
        {"no value", {png, "-o"}, 2, "vumo-fliwrite: -o needs a value\n"},
        {"unknown option", {"-o", out, "-x", png}, 2, "vumo-fliwrite: unknown option -x\n"},
        {"speed too large", {"-s", "65536", "-o", out, png}, 2,
         "vumo-fliwrite: speed must be a whole number from 0 to 65535, not \"65536\"\n"},
        {"speed not a number", {"-s", "fast", "-o", out, png}, 2, "vumo-fliwrite: speed must be a whole number"},
        {"negative speed", {"-s", "-1", "-o", out, png}, 2, "vumo-fliwrite: speed must be a whole number"},
        {"palette without --raw", {"-o", out, "-p", pal, png}, 2,
         "vumo-fliwrite: -p names the palette of raw pictures; add --raw\n"},
        {"raw picture before a palette", {"-o", out, "--raw", raw, "-p", pal, raw}, 2,
         "vumo-fliwrite: the first raw picture has no palette; put -p PALETTE before it\n"},
        {"of no kind it reads", {"-o", out, png, text}, 1,
         "vumo-fliwrite: " + text + ": is not a PNG, GIF, WebP, FLI or FLC file\n"},
        {"missing frame", {"-o", out, dir.file("none.png")}, 1,
         "vumo-fliwrite: " + dir.file("none.png") + ": No such file or directory\n"},
        {"raw picture of the wrong size", {"-o", out, "--raw", "-p", pal, short_raw}, 1,
         "vumo-fliwrite: " + short_raw + ": is 100 bytes, but a raw picture is 64000 bytes"},
        {"palette of the wrong size", {"-o", out, "--raw", "-p", long_pal, raw}, 1,
         "vumo-fliwrite: " + long_pal + ": is more than 768 bytes, but a palette is 768 bytes"},
        // Each is read only to one byte past its size, so a file without end is refused at once.
        {"raw picture without end", {"-o", out, "--raw", "-p", pal, "/dev/zero"}, 1,
         "vumo-fliwrite: /dev/zero: is more than 64000 bytes, but a raw picture is 64000 bytes"},
        {"palette without end", {"-o", out, "--raw", "-p", "/dev/zero", raw}, 1,
         "vumo-fliwrite: /dev/zero: is more than 768 bytes, but a palette is 768 bytes"},
        {"component above 63", {"-o", out, "--raw", "-p", bright, raw}, 1,
         "vumo-fliwrite: " + bright + ": byte 5 is 64, but palette components are 0 to 63\n"},
        {"PNG taken as raw", {"-o", out, "--raw", "-p", pal, png}, 1,
         "vumo-fliwrite: " + png + ": is "},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = fliwrite(c.args);
        EXPECT_EQ(run.status, c.status);
        // The expected text need only be the start of what is printed; several rows leave out the
        // explanation or usage text that follows.
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(out)) << "no file is written unless every frame is good";
    }
}

TEST(FliwriteCommandLine, SaysWhenTheOutputCannotBeWritten)
{
    TempDir dir;
    std::string png = write_png_frame(dir, 0, {stripes(4), colours(4, 1)});
    // The directory named in the path is never made, so the output cannot be opened although the
    // input is good.
    std::string out = dir.file("missing/out.fli");
    auto run = fliwrite({"-o", out, png});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vumo-fliwrite: " + out + ": No such file or directory\n");
}

TEST(FliwriteCommandLine, NeverWritesOverAnInput)
{
    TempDir dir;
    std::string png = write_png_frame(dir, 0, {stripes(4), colours(4, 1)});
    std::string raw = dir.file("p.raw"), pal = dir.file("p.pal");
    write_bytes(raw, Picture(writer::kPixels, 1));
    write_bytes(pal, Palette(writer::kPaletteBytes, 63));
    std::string png_link = dir.file("link.png"), png_hard = dir.file("hard.fli"), pal_link = dir.file("pal.fli");
    // Three ways for two names to lead to one file. A hard link has no target to follow, so
    // comparing paths, even resolved ones, cannot find that case; the identity of the file itself
    // must be compared.
    std::filesystem::create_symlink(png, png_link);
    std::filesystem::create_hard_link(png, png_hard);
    std::filesystem::create_symlink(pal, pal_link);
    std::vector<std::uint8_t> png_bytes = read_bytes(png), pal_bytes = read_bytes(pal);
    // Taken after all the links are made, so any name beyond these was left by the tool.
    std::set<std::string> names = dir.names();

    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The two names as the message must give them, spelled as on the command line. For a later
        // frame, the input named is the first one that matches, the link.
        std::string output, input;
    } cases[] = {
        // clang-format off
        {"the input's own name", {"-o", png, png}, png, png},
        {"a symbolic link to the input", {"-o", png_link, png}, png_link, png},
        {"a hard link to the input", {"-o", png_hard, png}, png_hard, png},
        {"the input named through a link", {"-o", png, png_link}, png, png_link},
        {"a later frame", {"-o", png, png_link, png}, png, png_link},
        {"a palette", {"-o", pal, "--raw", "-p", pal, raw}, pal, pal},
        {"a link to a palette", {"-o", pal_link, "--raw", "-p", pal, raw}, pal_link, pal},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = fliwrite(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "vumo-fliwrite: " + c.output + ": is the same file as the input " + c.input +
                               "; choose another output file\n");
        // The contents are checked after each case, since a refusal that came after opening the
        // output for writing could already have emptied the input.
        EXPECT_EQ(read_bytes(png), png_bytes);
        EXPECT_EQ(read_bytes(pal), pal_bytes);
        EXPECT_EQ(dir.names(), names);
    }
}

// ---- The output --------------------------------------------------------------------------------

TEST(FliwriteOutput, AFailedWriteLeavesTheOldOutputAsItWas)
{
    TempDir dir;
    std::string raw = dir.file("noise.raw"), pal = dir.file("p.pal");
    write_bytes(raw, noise_picture(1, 256));  // some 64 KB of file, past any of the limits below
    write_bytes(pal, Palette(writer::kPaletteBytes, 1));
    std::string old_output = dir.file("old.fli");
    const std::vector<std::uint8_t> old_bytes = {'o', 'l', 'd'};

    // The limits of 16 blocks are 8 or 16 KB, well below the picture's 64 KB, so the write fails
    // part of the way through.
    struct Case {
        const char* name;
        std::string output;
        bool old;   // the output exists before the run
        int limit;  // the file-size limit in the shell's blocks, 0 for none
        std::string reason;
    } cases[] = {
        // clang-format off
        {"past the file-size limit, over an old output", old_output, true, 16, "File too large"},
        {"past the file-size limit, no output before", dir.file("new.fli"), false, 16, "File too large"},
        {"past the limit at once", old_output, true, 0, "File too large"},
        {"a full device", "/dev/full", false, -1, "No space left on device"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.old)
            write_bytes(c.output, old_bytes);
        // Listed after the old output is put in place, so the two listings are equal only if the
        // run adds and removes nothing.
        std::set<std::string> names = dir.names();
        std::vector<std::string> args = {"-o", c.output, "--raw", "-p", pal, raw};
        // Cases that limit the file size are left out under the thread sanitizer; the full device
        // is still tried there.
        if (c.limit >= 0 && testing_support::kThreadSanitizer)
            continue;
        // A negative limit runs the tool directly. Zero is a real limit, under which the first
        // byte written already fails.
        auto run = c.limit >= 0 ? fliwrite_with_file_limit(c.limit, args) : fliwrite(args);
        // The default action of SIGXFSZ would kill the process. A status of 1 shows that the tool
        // saw the error from the write and reported it.
        EXPECT_EQ(run.status, 1) << "SIGXFSZ is ignored, so the tool ends itself";
        EXPECT_EQ(run.err, "vumo-fliwrite: " + c.output + ": " + c.reason + "\n");
        if (c.old) {
            EXPECT_EQ(read_bytes(c.output), old_bytes);
        }
        EXPECT_EQ(dir.names(), names) << "no temporary file and no half-written output";
    }
}

TEST(FliwriteOutput, ReplacesAnOldOutputThroughItsLinkAndKeepsPermissions)
{
    TempDir dir;
    std::string raw = dir.file("p.raw"), pal = dir.file("p.pal");
    Picture picture = noise_picture(2, 256);
    write_bytes(raw, picture);
    write_bytes(pal, raw_palette(3));
    std::string target = dir.file("target.fli"), link = dir.file("link.fli");
    write_bytes(target, {'o', 'l', 'd'});
    // These permissions differ from what a new file would usually get, so keeping them shows.
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    std::filesystem::create_symlink(target, link);

    auto run = fliwrite({"-o", link, "--raw", "-p", pal, raw});
    ASSERT_EQ(run.status, 0) << run.err;
    // A tool that renamed its finished file onto the link's own name would replace the link, and
    // the target would stay as it was.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    expect_round_trip(decode(target), {picture}, {raw_palette(3)});
    struct stat status = {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // A new output has the permissions a plain open gives, not the temporary file's 0600.
    ASSERT_EQ(fliwrite({"-o", dir.file("new.fli"), "--raw", "-p", pal, raw}).status, 0);
    // umask() can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the expected mode is 0644.
    mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(stat(dir.file("new.fli").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask);
    // The full listing also shows that the temporary file is gone after both runs.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"p.raw", "p.pal", "target.fli", "link.fli", "new.fli"}));
}

// A dangling link as the output leads to the file made; the link stays. A file replaced keeps
// its owner and group where the tool may give them (as the superuser).
TEST(FliwriteOutput, ADanglingLinkLeadsToTheFileMadeAndAnOwnerIsKept)
{
    TempDir dir;
    std::string raw = dir.file("p.raw"), pal = dir.file("p.pal");
    Picture picture = noise_picture(3, 256);
    write_bytes(raw, picture);
    write_bytes(pal, raw_palette(4));
    std::filesystem::create_directory(dir.file("made"));
    std::string link = dir.file("link.fli");
    // The link's target is relative, so it counts from the directory that holds the link and not
    // from the one the tool runs in.
    std::filesystem::create_symlink("made/new.fli", link);
    auto run = fliwrite({"-o", link, "--raw", "-p", pal, raw});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    expect_round_trip(decode(dir.file("made/new.fli")), {picture}, {raw_palette(4)});

    // The checks above have run by now; only the part about the owner needs the superuser.
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file to another user";
    std::string other = dir.file("other.fli");
    write_bytes(other, {'o', 'l', 'd'});
    // Plain numbers, for which no account has to exist on the machine.
    ASSERT_EQ(chown(other.c_str(), 4321, 8765), 0);
    ASSERT_EQ(fliwrite({"-o", other, "--raw", "-p", pal, raw}).status, 0);
    struct stat status = {};
    ASSERT_EQ(stat(other.c_str(), &status), 0);
    // A file replaced by a new one would otherwise belong to the user who runs the tool, so the
    // owner and group must have been set again.
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    expect_round_trip(decode(other), {picture}, {raw_palette(4)});
}

// A name with a control character is shown escaped, in the shell's $'...' quoting, so that it
// cannot act on the terminal.
TEST(FliwriteCommandLine, NamesWithControlCharactersAreShownEscaped)
{
    TempDir dir;
    std::string png = write_png_frame(dir, 0, {stripes(4), colours(4, 1)});
    // The escape sequence with which a program sets a terminal window's title: shown raw, the
    // file's name would change the title.
    const std::string title = "a\033]0;owned\a";
    // Only the opening quote is here; each message below adds the rest of the name and the closing
    // quote. The escape character is shown as \e and the bell as \a.
    const std::string shown = "$'" + dir.file("a\\e]0;owned\\a");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        // clang-format off
        {"a frame that is missing", {"-o", dir.file("out.fli"), dir.file(title + ".png")},
         "vumo-fliwrite: " + shown + ".png': No such file or directory\n"},
        {"an output that cannot be made", {"-o", dir.file(title + "/out.fli"), png},
         "vumo-fliwrite: " + shown + "/out.fli': No such file or directory\n"},
        {"an unknown option", {"-o", dir.file("out.fli"), "--\033[2J", png},
         "vumo-fliwrite: unknown option $'--\\e[2J'\n"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = fliwrite(c.args);
        // The exact status is left open, because the cases mix faults in files with a fault in the
        // options.
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        // Looks through the whole output and not just the expected start, so a raw escape later in
        // the text would fail too.
        EXPECT_EQ(run.err.find('\033'), std::string::npos);
    }
}

// Any signal that ends the tool while it writes removes its temporary file. The second frame is
// a FIFO that the test holds open and never writes, so the tool waits there with the output's
// temporary file made, for as long as the test likes.
TEST(FliwriteOutput, AnEndingSignalLeavesNoTemporaryBehind)
{
    // Besides the usual ending signals the list has some that a program could forget, among them a
    // real-time signal, whose number is only known at run time.
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGRTMIN + 2};
    for (int signal_number : signals) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        std::string raw = dir.file("a.raw"), pal = dir.file("p.pal"), fifo = dir.file("b.raw");
        write_bytes(raw, noise_picture(4, 256));
        write_bytes(pal, raw_palette(5));
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Opening a FIFO for reading and writing does not wait for another process on Linux. While
        // this descriptor is open the FIFO has a writer, so the tool's read waits instead of
        // finding the end.
        int held = open(fifo.c_str(), O_RDWR);  // a writer that never writes
        ASSERT_GE(held, 0);
        // Taken after the FIFO and the inputs are made, so one name more can only be the tool's
        // temporary file.
        std::set<std::string> before = dir.names();
        pid_t pid = testing_support::start_in_background(
            {VUMO_FLIWRITE, "-o", dir.file("out.fli"), "--raw", "-p", pal, raw, fifo}, {signal_number});
        ASSERT_GE(pid, 0);
        // Waits for the temporary file, which appears once the first frame is read.
        bool made = false;
        // 6000 tries of 10 ms give the tool a minute; the loop ends as soon as the file appears.
        for (int tries = 0; tries < 6000 && !made; ++tries) {
            made = dir.names().size() > before.size();
            if (!made)
                usleep(10'000);
        }
        // FAIL returns from the test, so the tool must be killed and reaped and the FIFO closed
        // before it.
        if (!made) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(held);
            FAIL() << "no temporary file appeared";
        }
        ASSERT_EQ(kill(pid, signal_number), 0);
        int wstatus = 0;
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
        close(held);
        // The tool must die by the signal itself, not exit with a status after cleaning up, so
        // that whoever started it can see why it ended.
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signal_number) << wstatus;
        EXPECT_EQ(dir.names(), before) << "the temporary file was left";
    }
}

TEST(FliwriteCommandLine, HelpGoesToStandardOutput)
{
    auto run = fliwrite({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.out.rfind("Usage: vumo-fliwrite [--flc] [-s SPEED | --ms N] [--aspect DX:DY] [OPTIONS] -o OUT.fli INPUT...\n", 0),
        0u)
        << run.out;
    EXPECT_EQ(run.err, "");
    // The expected line is joined from string literals, so the version must be the one that the
    // build defined for this test too.
    auto version = fliwrite({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vumo-fliwrite " VUMO_VERSION "\n");
}

// ---- FLC files ---------------------------------------------------------------------------------

std::string write_sized_png(const TempDir& dir, const std::string& name, writer::PictureSize size,
                            const Picture& samples, const std::vector<Rgb8>& palette)
{
    // Like write_png_frame() but for any size, and with a name chosen by the caller. The number of
    // samples must be width times height.
    PngPicture png;
    png.width = size.width;
    png.height = size.height;
    png.samples = samples;
    png.palette = palette;
    std::string path = dir.file(name);
    EXPECT_TRUE(testing_support::write_png(path, png));
    return path;
}

// The counterpart of six_bit() for FLC files, which keep all 8 bits; indices past the palette's
// end stay black.
Palette eight_bit(const std::vector<Rgb8>& palette)
{
    Palette eight(writer::kPaletteBytes, 0);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        eight[3 * i] = palette[i].r;
        eight[3 * i + 1] = palette[i].g;
        eight[3 * i + 2] = palette[i].b;
    }
    return eight;
}

// Each value is i * step / 3 in whole numbers, modulo the colours. Step 1 gives 0, 0, 0, 1, 1, 1
// and step 2 gives 0, 0, 1, 2, 2, 3, so the two patterns differ but both have short runs.
Picture pattern(writer::PictureSize size, int step, int colors)
{
    Picture picture(size.pixels());
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] =
            static_cast<std::uint8_t>((i * static_cast<std::size_t>(step) / 3) % static_cast<std::size_t>(colors));
    return picture;
}

// The tool writes what the library makes of the same pictures, colours and header fields: the
// library's FLC files are checked byte for byte in flc_writer_test, and decoded by the
// decoder's own tests.
TEST(FliwriteFlc, WritesWhatTheLibraryMakes)
{
    TempDir dir;
    // An odd width and height, for which a row or a picture has no even number of bytes, beside
    // the one size that would make a FLI file without --flc.
    const writer::PictureSize odd{7, 5}, fli{320, 200};
    const std::vector<Rgb8> a = colours(256, 30), b = colours(9, 31);
    // The second and third pictures are equal but have different palettes, so the third frame
    // changes colours only. All indices are below 9, which the shorter palette covers.
    const std::vector<Picture> small = {pattern(odd, 1, 9), pattern(odd, 2, 9), pattern(odd, 2, 9)};
    std::vector<std::string> small_png;
    for (std::size_t i = 0; i < small.size(); ++i)
        small_png.push_back(write_sized_png(dir, "s" + std::to_string(i) + ".png", odd, small[i], i == 1 ? b : a));
    const std::vector<Palette> small_palettes = {eight_bit(a), eight_bit(b), eight_bit(a)};
    const std::string big_png = write_sized_png(dir, "big.png", fli, pattern(fli, 5, 256), a);
    const std::string raw = dir.file("p.raw"), pal = dir.file("p.pal");
    write_bytes(raw, noise_picture(7, 256));
    Palette six = raw_palette(8), widened(writer::kPaletteBytes);
    write_bytes(pal, six);
    // Six bits are spread over eight by repeating the top two: 63 gives 255 and 33 gives 134.
    for (std::size_t i = 0; i < six.size(); ++i)
        widened[i] = static_cast<std::uint8_t>(six[i] << 2 | six[i] >> 4);  // as vumo shows a 6-bit colour

    // The aspect defaults to 0 by 0, which is expected wherever --aspect is not given. A speed
    // step is about 13.95 ms, so speed 5 is 69.7 and rounds to 70.
    auto settings = [](writer::PictureSize size, std::uint32_t ms, std::uint16_t dx = 0, std::uint16_t dy = 0) {
        writer::FlcSettings s;
        s.size = size;
        s.speed_ms = ms;
        s.aspect_dx = dx;
        s.aspect_dy = dy;
        return s;
    };
    // The expected bytes come straight from the library. One pause, 4000000000 ms, is past what a
    // signed 32-bit number holds, so it must stay unsigned all the way to the header.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<uint8_t> expected;
    } cases[] = {
        // clang-format off
        {"frames of 7 x 5 make an FLC file by themselves; -s 5 is 70 ms", small_png,
         writer::flc_animation(settings(odd, 70), small, small_palettes)},
        {"-s 3 is 42 ms (41.84)", {"-s", "3", small_png[0]},
         writer::flc_animation(settings(odd, 42), {small[0]}, {small_palettes[0]})},
        {"--ms and --aspect as given", {"--ms", "4000000000", "--aspect", "6:5", small_png[1]},
         writer::flc_animation(settings(odd, 4000000000u, 6, 5), {small[1]}, {small_palettes[1]})},
        {"--flc with 320 x 200 frames keeps their 8-bit colours", {"--flc", big_png},
         writer::flc_animation(settings(fli, 70), {pattern(fli, 5, 256)}, {eight_bit(a)})},
        {"--flc with raw frames: the 6-bit palette widened", {"--flc", "--ms", "0", "--raw", "-p", pal, raw},
         writer::flc_animation(settings(fli, 0), {noise_picture(7, 256)}, {widened})},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-o", dir.file("out.flc")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto run = fliwrite(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        EXPECT_TRUE(read_bytes(dir.file("out.flc")) == c.expected);
        // A pipe cannot take the header last: the same bytes come out of one.
        args[1] = "/dev/stdout";
        // args[1] is the value after -o, so only the output changes between the two runs.
        auto piped = fliwrite(args);
        ASSERT_EQ(piped.status, 0) << piped.err;
        // The output arrives as text and is turned back into bytes before the comparison.
        EXPECT_TRUE(std::vector<uint8_t>(piped.out.begin(), piped.out.end()) == c.expected);
    }
}

TEST(FliwriteFlc, RefusesWhatDoesNotFitTheKind)
{
    TempDir dir;
    const std::vector<Rgb8> palette = colours(4, 1);
    // The sample counts are the areas, 7 * 5 = 35 and 8 * 5 = 40. The sizes differ in width only.
    const std::string small = write_sized_png(dir, "small.png", {7, 5}, Picture(35, 1), palette);
    const std::string other = write_sized_png(dir, "other.png", {8, 5}, Picture(40, 1), palette);
    const std::string fli = write_png_frame(dir, 0, {stripes(4), palette});
    const std::string out = dir.file("out.flc");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // --ms or --aspect alone can only be refused once the first frame's size shows that a FLI
        // file would result, so those cases end with 1. Options that clash with each other or
        // cannot be parsed end with 2.
        int status;
        std::string message;
    } cases[] = {
        // clang-format off
        {"frames of two sizes", {"-o", out, small, small, other}, 1,
         "vumo-fliwrite: " + other + ": is 8x5 pixels, but the first frame is 7x5: all frames must be one size (or give --fit)\n"},
        {"a 320 x 200 frame after smaller ones", {"-o", out, small, fli}, 1,
         "vumo-fliwrite: " + fli + ": is 320x200 pixels, but the first frame is 7x5"},
        {"--ms for a FLI file", {"-o", out, "--ms", "50", fli}, 1,
         "vumo-fliwrite: --ms gives an FLC file's pause, and 320x200 frames make a FLI file: add --flc, or give -s\n"},
        {"--aspect for a FLI file", {"-o", out, "--aspect", "1:1", fli}, 1,
         "vumo-fliwrite: --aspect is an FLC file's field, and 320x200 frames make a FLI file: add --flc\n"},
        {"-s and --ms", {"-o", out, "-s", "2", "--ms", "50", small}, 2,
         "vumo-fliwrite: -s and --ms both give the pause; give one of them\n"},
        {"--ms past 32 bits", {"-o", out, "--ms", "4294967296", small}, 2,
         "vumo-fliwrite: --ms must be a whole number from 0 to 4294967295, not \"4294967296\"\n"},
        {"--aspect without its colon", {"-o", out, "--aspect", "6", small}, 2,
         "vumo-fliwrite: --aspect must be DX:DY, two whole numbers from 0 to 65535, not \"6\"\n"},
        {"--aspect past a word", {"-o", out, "--aspect", "6:65536", small}, 2, "vumo-fliwrite: --aspect must be DX:DY"},
        {"--aspect with nothing after its colon", {"-o", out, "--aspect", "6:", small}, 2,
         "vumo-fliwrite: --aspect must be DX:DY"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = fliwrite(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        // Only the three inputs may be there, which also rules out temporary files under any name.
        EXPECT_EQ(dir.names(), (std::set<std::string>{"small.png", "other.png", "frame100.png"}))
            << "no temporary left";
    }
}

// ---- Inputs that never end and inputs that come late ---------------------------------------------

// The tool started without waiting for it; its output goes nowhere.
pid_t start_fliwrite(const std::vector<std::string>& args)
{
    // Returns the process number at once. The caller must wait for that process, or it stays
    // behind as a zombie.
    std::vector<std::string> argv = {VUMO_FLIWRITE};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::start_in_background(argv);
}

// A FIFO that nobody writes to reads as empty, as the player reads one, instead of holding the
// tool for ever waiting for a writer. The shell's timeout only bounds a tool that does wait.
TEST(FliwriteInputs, AFifoWithoutAWriterIsRefusedAsEmpty)
{
    TempDir dir;
    const std::string fifo = dir.file("nobody.png"), pal = dir.file("p.pal"), raw = dir.file("p.raw");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The palette and the picture are both good, so in each case the FIFO is the only input that
    // can be refused.
    write_bytes(pal, Palette(writer::kPaletteBytes, 1));
    write_bytes(raw, Picture(writer::kPixels, 1));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        // clang-format off
        {"a PNG frame", {fifo}, ": is not a PNG, GIF, WebP, FLI or FLC file\n"},
        {"a raw picture", {"--raw", "-p", pal, fifo}, ": is 0 bytes, but a raw picture is 64000 bytes"},
        {"a raw palette", {"--raw", "-p", fifo, raw}, ": is 0 bytes, but a palette is 768 bytes"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kill signal cannot be caught or ignored, so a tool that hangs is surely ended after
        // 60 seconds and the test fails instead of stopping the whole run.
        std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "60", VUMO_FLIWRITE, "-o",
                                         dir.file("out.fli")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto run = testing_support::run_process(argv, {});
        EXPECT_EQ(run.status, 1) << "128 + 9: still waiting for a writer after a minute";
        EXPECT_EQ(run.err.rfind("vumo-fliwrite: " + fifo + c.message, 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.fli")));
    }
}

// The frames before one that has not come yet are already in the output: the tool writes each
// frame before it reads the next, instead of holding every picture until the last is read. (How
// little memory that takes is measured in bench/, whatever the frame count.)
TEST(FliwriteInputs, FramesAreWrittenAsTheyAreRead)
{
    TempDir dir;
    const std::string pal = dir.file("p.pal"), late = dir.file("late.raw");
    write_bytes(pal, raw_palette(5));
    std::vector<std::string> args = {"-o", dir.file("out.fli"), "--raw", "-p", pal};
    std::vector<Picture> pictures;
    for (int i = 0; i < 3; ++i) {
        // Each seed gives other noise, so each frame differs almost everywhere from the last and
        // cannot be stored in a short form.
        pictures.push_back(noise_picture(static_cast<unsigned>(40 + i), 256));  // COPY frames: 64 KB each
        args.push_back(dir.file(std::to_string(i) + ".raw"));
        write_bytes(args.back(), pictures.back());
    }
    pictures.push_back(Picture(writer::kPixels, 3));
    args.push_back(late);
    // The last input is a FIFO, so the test decides when its bytes arrive.
    ASSERT_EQ(mkfifo(late.c_str(), 0600), 0);
    // Held open for writing, so that reading it waits for the bytes instead of ending; not by
    // the tool too, or it would wait for itself.
    int writer = open(late.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);

    pid_t pid = start_fliwrite(args);
    ASSERT_GT(pid, 0);
    // Three frames of noise are more than 190,000 bytes; the temporary output must hold two of
    // them at least (the rest may wait in the stream's buffer) while the tool waits for the fourth.
    auto written = [&] {
        std::error_code gone;  // the temporary may take the output's name meanwhile
        // Looks for a name that starts with a dot, the output's name and another dot. 128000 bytes
        // are two pictures of 64000.
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("")))
            if (entry.path().filename().string().rfind(".out.fli.", 0) == 0 && entry.file_size(gone) >= 128000 && !gone)
                return true;
        return false;
    };
    int wstatus = 0;
    bool ended = false, seen = false;
    // The order of the conditions matters: written() is asked before the time limit is checked,
    // and not at all once the tool has ended. The loop stops after 60000 ms at the latest.
    for (int waited = 0; !ended && !(seen = written()) && waited < 60000; waited += 10) {
        usleep(10000);
        // With WNOHANG the call gives 0 while the tool runs and its number once it has ended. That
        // call also reaps it, so the status is kept for the check below and must not be waited for
        // again.
        ended = waitpid(pid, &wstatus, WNOHANG) == pid;
    }
    // These are EXPECTs so that the test goes on after a failure to feed the tool and wait for it,
    // instead of leaving it running.
    EXPECT_FALSE(ended) << "the tool ended before the last frame came";
    EXPECT_TRUE(seen) << "after a minute, nothing of the first three frames is in the output";

    // The test's own descriptor can read too, so this write does not raise SIGPIPE even if the
    // tool has already ended.
    ASSERT_EQ(write(writer, pictures.back().data(), pictures.back().size()), static_cast<ssize_t>(writer::kPixels));
    // Must come before the wait. The tool reads past the picture's size to see whether more
    // follows, and it finds the end only once no writer is left.
    close(writer);
    if (!ended) {
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    }
    // The status comes from either wait, the one in the loop or the one just above, and both store
    // it in the same variable.
    ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    // Decoding shows that the frames written early and the one that came late make one whole file,
    // with the ring frame leading back to the first.
    expect_round_trip(decode(dir.file("out.fli")), pictures, std::vector<Palette>(4, raw_palette(5)));
}

}  // namespace
