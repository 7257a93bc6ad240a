// Whole runs of the program through its entry, on a test machine, with standard output captured.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fli_fixtures.h"
#include "host/optionword.h"
#include "host/otherkind.h"
#include "host/program.h"
#include "host/startup.h"
#include "pc/vgavars.h"
#include "test_machine.h"

namespace {

using testing_support::TempFile;
using testing_support::TestMachine;
using writer::Bytes;
using writer::Palette;
using writer::Picture;

// What one run leaves for a test to compare: the program's exit status and everything it wrote to
// standard output. Standard error is not part of it; tests that care about it capture it
// themselves around run().
struct Outcome {
    int status;
    std::string output;
};

// Runs the program's entry on the test machine, with words[0] as the program's own name. The
// machine belongs to the caller, so after the run a test can still inspect its DOS calls, heap,
// DAC and monitor.
Outcome run(TestMachine& m, const std::vector<std::string>& words)
{
    // Text still buffered from before the run belongs to the real standard output, so it is
    // flushed before the redirection. The second flush pushes the program's own text into the
    // capture before that is read.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    int status = host::run_program(m.pc, words, vumo::main);
    std::fflush(stdout);
    return {status, testing::internal::GetCapturedStdout()};
}

const char* const kUsage = "Vumo will play a FLI file until a key is hit\nExample usage: vumo pretty.fli\n";

// One file name is expected after the program's name, so no argument, two and three are all wrong.
// Running each on both displays shows that the arguments are checked first: a text display still
// gets the usage and status 2, not the display message and status 1.
TEST(Player, WrongNumberOfArgumentsGivesUsage)
{
    for (const auto& words :
         std::vector<std::vector<std::string>>{{"vumo"}, {"vumo", "a", "b"}, {"vumo", "a", "b", "c"}}) {
        for (bool mode13h : {true, false}) {
            TestMachine m(mode13h);
            Outcome o = run(m, words);
            EXPECT_EQ(o.output, kUsage);
            EXPECT_EQ(o.status, 2);
        }
    }
}

// The file does not exist either, so the message shows which check comes first. The count of DOS
// function 3Dh, open file, confirms that no open was even tried.
TEST(Player, TextDisplayIsRefusedBeforeTheFileIsOpened)
{
    TestMachine m(false);
    Outcome o = run(m, {"vumo", "/nonexistent.fli"});
    EXPECT_EQ(o.output, "Not a vga/mcga display\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(m.pc.dos().calls(0x3D), 0);
}

// The header announces two frames, but only ten bytes follow, fewer than the 16 of a frame header,
// so reading fails before any frame type can be judged.
Bytes frame_header_only() { return testing_support::concat({writer::header(2, 0), Bytes(10, 0)}); }

TEST(Player, EachFailureHasItsMessage)
{
    auto pictures = std::vector<Picture>{testing_support::flat_picture(3), testing_support::flat_picture(4)};
    Bytes valid = writer::animation(pictures, std::vector<Palette>(2, testing_support::ramp_palette()), 0);
    // The frame is a bare 16-byte header with no chunks, whose type word is 0xBEEF instead of the
    // 0xF1FA of a FLI frame.
    Bytes damaged = testing_support::concat({writer::header(1, 0), writer::frame_raw(16, 0xBEEF, 0, {})});
    // A file too short for its header and one with a wrong type word share a message. The memory
    // case uses a valid animation, so that only the allocation can fail.
    struct Case {
        const char* name;
        Bytes bytes;
        bool no_memory;
        const char* message;
    } cases[] = {
        // clang-format off
        {"too short for a header", Bytes(100, 0), false, "Not correct type of file\n"},
        {"wrong type word", Bytes(128, 0), false, "Not correct type of file\n"},
        {"frame type wrong", damaged, false, "File internally damaged\n"},
        {"cut inside a frame header", frame_header_only(), false, "File too short\n"},
        {"no memory for a frame", valid, true, "Out of memory\n"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m;
        // The failure is set before the run and on this case's own machine, so it cannot carry
        // over to the next case.
        if (c.no_memory)
            m.pc.heap().fail_from(1);
        TempFile file(c.bytes);
        Outcome o = run(m, {"vumo", file.path()});
        EXPECT_EQ(o.output, c.message);
        EXPECT_EQ(o.status, 1);
        // Every failure path must also close the file it opened.
        EXPECT_EQ(m.pc.dos().open_files(), 0);
    }
    // This case stands outside the table because the table writes each case's bytes to a file, and
    // here there must be none.
    TestMachine m;
    Outcome o = run(m, {"vumo", "/nonexistent/vumo.fli"});
    EXPECT_EQ(o.output, "Can't find file\n");
    EXPECT_EQ(o.status, 1);
}

TEST(Player, ValidFilePlaysSilentlyToItsLastFrame)
{
    // Both pictures and palettes differ from frame to frame, so stopping early or leaving an old
    // palette in place shows in the checks below.
    std::vector<Picture> pictures = {testing_support::square_picture(0, 0, 50, 9),
                                     testing_support::square_picture(100, 50, 50, 10),
                                     testing_support::flat_picture(0)};
    std::vector<Palette> palettes = {testing_support::ramp_palette(0), testing_support::ramp_palette(5),
                                     testing_support::ramp_palette(9)};
    TestMachine m;
    TempFile file(writer::animation(pictures, palettes, 1));
    Outcome o = run(m, {"vumo", file.path()});
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(testing_support::video_picture(), pictures.back());
    // The last palette must be both in the DAC and in the program's own zo_colors.
    auto dac = m.pc.dac().colors();
    EXPECT_EQ(Bytes(dac.begin(), dac.end()), palettes.back());
    EXPECT_EQ(testing_support::colour_map(zo_colors), palettes.back());
    // The monitor's last snapshot is the last frame, whole.
    ASSERT_FALSE(m.monitor.snapshots().empty());
    const auto& last = m.monitor.snapshots().back();
    EXPECT_EQ(Bytes(last.pixels.begin(), last.pixels.end()), pictures.back());
}

TEST(Player, FileWithoutFramesEndsQuietly)
{
    TestMachine m;
    // A header alone, announcing no frames, is a valid file: nothing is shown, and the status is 0
    // rather than an error.
    TempFile file(writer::header(0, 0));
    Outcome o = run(m, {"vumo", file.path()});
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(o.status, 0);
}

// A FLC file is the wrong type for the player, as for the PC program; standard error adds where
// such files are read, but only once the program has opened the file and refused it.
TEST(Player, AFlcFileIsTheWrongTypeWithAHintOnStandardError)
{
    // The type word sits in bytes 4 and 5, low byte first, so 0x12, 0xAF reads as 0xAF12, the FLC
    // type.
    Bytes flc(128, 0);
    flc[4] = 0x12;
    flc[5] = 0xAF;
    Bytes fli_of_wrong_type(128, 0);
    // This word, 0xAE12, shares its low byte with the FLC type, so the hint must depend on the
    // whole word.
    fli_of_wrong_type[4] = 0x12;
    fli_of_wrong_type[5] = 0xAE;
    struct Case {
        const char* name;
        Bytes bytes;
        bool mode13h;
        const char* output;
        const char* error;
    } cases[] = {
        // clang-format off
        {"FLC", flc, true, "Not correct type of file\n", host::kFlcHint},
        {"another type word", fli_of_wrong_type, true, "Not correct type of file\n", ""},
        {"FLC on a text display", flc, false, "Not a vga/mcga display\n", ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine m(c.mode13h);
        TempFile file(c.bytes, ".flc");
        // Standard error is captured apart from the standard output that run() captures, so a hint
        // that strayed into the program's own output would fail the test.
        testing::internal::CaptureStderr();
        Outcome o = run(m, {"vumo", file.path()});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(o.output, c.output);
        EXPECT_EQ(o.status, 1);
    }
}

// `vumo --help` is a file name to the program, which cannot find it; standard error adds the
// usage, but only for a word that starts with '-' and names no file, and only once the program
// has looked for the file.
TEST(Player, AnOptionWordIsAFileNotFoundWithTheUsageOnStandardError)
{
    // A file whose name starts with '-' is played as any file is.
    const std::string dash_file = "-vumo-player-test-" + std::to_string(::getpid()) + ".fli";
    // The name must itself begin with '-', so the file lies in the working directory, with the
    // process id keeping parallel runs apart. The stream is a temporary, closed at the end of this
    // statement, so the byte is written before any run. One byte is too short for a header, so
    // "Not correct type of file" proves the file was found.
    std::ofstream(dash_file, std::ios::binary).write("x", 1);
    struct Case {
        const char* word;
        bool mode13h;
        const char* output;
        // A string rather than a pointer, because the --version text is joined at run time and
        // needs an owner.
        std::string error;
    } cases[] = {
        // clang-format off
        {"--help", true, "Can't find file\n", host::kUsageHint},
        {"--version", true, "Can't find file\n", std::string("vumo " VUMO_VERSION "\n") + host::kUsageHint},
        {"-h", true, "Can't find file\n", host::kUsageHint},
        {"-", true, "Can't find file\n", host::kUsageHint},
        {"/nonexistent.fli", true, "Can't find file\n", ""},
        {dash_file.c_str(), true, "Not correct type of file\n", ""},
        {"--help", false, "Not a vga/mcga display\n", ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        TestMachine m(c.mode13h);
        testing::internal::CaptureStderr();
        Outcome o = run(m, {"vumo", c.word});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(o.output, c.output);
        EXPECT_EQ(o.status, 1);
    }
    // Removed only after the loop, since one case opens it. A failed EXPECT does not leave the
    // test, so this line is still reached.
    std::remove(dash_file.c_str());
}

}  // namespace
