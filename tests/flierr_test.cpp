/*
 * Pins the exact text that fli_error_message returns for the codes 0 to -10 and for values beyond
 * them on both sides.
 */
#include <gtest/gtest.h>

#include <string>

#include "player/flierr.h"

namespace {

TEST(FliErrorMessage, EveryCodeHasItsLine)
{
    // The outermost values are the limits of a signed 16-bit number. Positive codes read as
    // success, and codes below -10 share the text of -1.
    struct Case {
        Errval code;
        const char* message;
    } cases[] = {
        // clang-format off
        {0, "Everything seems ok"},
        {1, "Everything seems ok"},
        {32767, "Everything seems ok"},
        {-1, "Unknown error"},
        {-2, "Out of memory"},
        {-3, "Can't find file"},
        {-4, "Can't make file (disk write-protected?)"},
        {-5, "Not correct type of file"},
        {-6, "File internally damaged"},
        {-7, "Wrong resolution, not 320x200"},
        {-8, "File too short"},
        {-9, "Unable to write all of file"},
        {-10, "Error during seek"},
        {-11, "Unknown error"},
        {-32768, "Unknown error"},
        // clang-format on
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(fli_error_message(c.code)), c.message) << "code " << c.code;
}

}  // namespace
