// The built vumo, run as a user runs it, on a host without a display.
#include <gtest/gtest.h>

#include "run_process.h"

namespace {

using testing_support::run_process;

// Names neither DISPLAY nor WAYLAND_DISPLAY.
const std::vector<std::string> kNoDisplay = {"PATH=/usr/bin:/bin", "HOME=/tmp"};
const char* const kUsage = "Vumo will play a FLI file until a key is hit\nExample usage: vumo pretty.fli\n";

TEST(Cli, WrongNumberOfArgumentsGivesUsage)
{
    // None, two and three arguments after the program's name; one is the only right number.
    for (const auto& extra : std::vector<std::vector<std::string>>{{}, {"a.fli", "b.fli"}, {"a", "b", "c"}}) {
        std::vector<std::string> argv = {VUMO_BINARY};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto r = run_process(argv, kNoDisplay);
        // The usage text goes to standard output, and status 2 tells it from the refusal's 1.
        EXPECT_EQ(r.out, kUsage);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 2);
    }
}

TEST(Cli, NoDisplayIsRefusedEvenForAMissingFile)
{
    // One path is missing and one exists, yet both get the same answer, so the display is checked
    // first.
    for (const char* name : {"/nonexistent/vumo.fli", "/dev/null"}) {
        auto r = run_process({VUMO_BINARY, name}, kNoDisplay);
        EXPECT_EQ(r.out, "Not a vga/mcga display\n");
        EXPECT_EQ(r.status, 1);
    }
}

}  // namespace
