// What the terminal monitor makes of a terminal's answers: each answer on its own, the end of
// the answers at DA1, and what does not count.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/terminal/terminalanswers.h"

namespace {

using display::AnswerReader;
using display::TerminalAnswers;

// Feeds strings of terminal replies to an AnswerReader one byte at a time and compares the fields
// it filled in, its completion flag and, in one case, the typed keys with what is expected. The
// table test builds a new reader for each case through read_all, so nothing carries over from one
// case to the next. The two tests after it cover bytes that arrive once reading has ended and a
// parameter of 100000 digits. This constant closes most inputs because completion is expected only
// after a DA1 answer; its attributes leave out 4, so adding it sets no field of the result.
constexpr char kDa1[] = "\x1b[?62;22c";

// Expected values name only the fields a case should set. The others keep their defaults and are
// compared too, so a case also fails if its bytes set something extra.
struct Case {
    const char* name;
    std::string bytes;
    TerminalAnswers expected;
    // Stays true for inputs that hold a DA1 answer; the two cases without one pass false.
    bool complete = true;
};

// The result of take() is ignored here, so bytes that follow the end of the answers are handed
// over as well.
AnswerReader read_all(const std::string& bytes)
{
    AnswerReader reader;
    for (char byte : bytes)
        reader.take(byte);
    return reader;
}

// Compares field by field. A field added to TerminalAnswers has to be added here and in
// describe(), or a wrong value in it would pass unnoticed.
bool operator==(const TerminalAnswers& a, const TerminalAnswers& b)
{
    return a.kitty == b.kitty && a.kitty_deflate == b.kitty_deflate && a.sixel == b.sixel &&
           a.synchronised == b.synchronised && a.direct_colour == b.direct_colour && a.cell_width == b.cell_width &&
           a.cell_height == b.cell_height && a.cursor_row == b.cursor_row && a.cursor_column == b.cursor_column;
}

std::string describe(const TerminalAnswers& a)
{
    // The yes-or-no fields print as 1 or 0, since std::to_string takes them as integers.
    return "kitty " + std::to_string(a.kitty) + ", deflated " + std::to_string(a.kitty_deflate) + ", sixel " +
           std::to_string(a.sixel) + ", synchronised " + std::to_string(a.synchronised) + ", direct colour " +
           std::to_string(a.direct_colour) + ", cell " + std::to_string(a.cell_width) + " x " +
           std::to_string(a.cell_height) + ", row " + std::to_string(a.cursor_row) + ", column " +
           std::to_string(a.cursor_column);
}

TEST(TerminalAnswersTest, ReadsEachAnswer)
{
    // Size reports give the height before the width: "6;20;10t" is expected as cell_height 20 and
    // cell_width 10. The cursor report gives the row first, so "12;7R" is row 12, column 7.
    const std::vector<Case> cases = {
        // clang-format off
        {"DA1 alone", kDa1, {}},
        {"kitty accepts the test image", std::string("\x1b_Gi=31;OK\x1b\\") + kDa1, {.kitty = true}},
        {"kitty with more keys", std::string("\x1b_Gi=31,p=0;OK\x1b\\") + kDa1, {.kitty = true}},
        {"kitty takes deflated images too", std::string("\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;OK\x1b\\") + kDa1,
         {.kitty = true, .kitty_deflate = true}},
        {"kitty refuses the deflated image", std::string("\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;EINVAL:bad\x1b\\") + kDa1, {.kitty = true}},
        {"kitty refuses the test image", std::string("\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\") + kDa1, {}},
        {"another image's answer", std::string("\x1b_Gi=310;OK\x1b\\") + kDa1, {}},
        {"sixel among the attributes", "\x1b[?62;4;22c", {.sixel = true}},
        {"sixel first", "\x1b[?4;6c", {.sixel = true}},
        {"14 is not 4", "\x1b[?62;14;22c", {}},
        {"a VT100's attributes", "\x1b[?1;2c", {}},
        {"cell size", std::string("\x1b[6;20;10t") + kDa1, {.cell_width = 10, .cell_height = 20}},
        {"window size in pixels is not the cell", std::string("\x1b[4;400;800t") + kDa1, {}},
        {"synchronised update reset", std::string("\x1b[?2026;2$y") + kDa1, {.synchronised = true}},
        {"synchronised update set", std::string("\x1b[?2026;1$y") + kDa1, {.synchronised = true}},
        {"synchronised update unknown", std::string("\x1b[?2026;0$y") + kDa1, {}},
        {"synchronised update permanently off", std::string("\x1b[?2026;4$y") + kDa1, {}},
        {"RGB capability", std::string("\x1bP1+r524742=38\x1b\\") + kDa1, {.direct_colour = true}},
        {"RGB capability unknown", std::string("\x1bP0+r524742\x1b\\") + kDa1, {}},
        {"another capability", std::string("\x1bP1+r524743=38\x1b\\") + kDa1, {}},
        {"direct background, colons", std::string("\x1bP1$r0;48:2::1:2:3m\x1b\\") + kDa1, {.direct_colour = true}},
        {"direct background, no colour space", std::string("\x1bP1$r48:2:1:2:3m\x1b\\") + kDa1, {.direct_colour = true}},
        {"direct background, semicolons", std::string("\x1bP1$r0;48;2;1;2;3m\x1b\\") + kDa1, {.direct_colour = true}},
        {"background lost", std::string("\x1bP1$r0m\x1b\\") + kDa1, {}},
        {"background as a palette colour", std::string("\x1bP1$r0;48:5:17m\x1b\\") + kDa1, {}},
        {"request not understood", std::string("\x1bP0$r\x1b\\") + kDa1, {}},
        {"cursor position", std::string("\x1b[12;7R") + kDa1, {.cursor_row = 12, .cursor_column = 7}},
        // Numbers past what a terminal answers with are no numbers, so nothing computed from them overflows.
        {"an absurd cell size", std::string("\x1b[6;2147483647;2147483647t") + kDa1, {}},
        {"a cell size past int", std::string("\x1b[6;99999999999;20t") + kDa1, {}},
        {"an absurd cursor position", std::string("\x1b[99999;7R") + kDa1, {}},
        {"keys typed before the answers", std::string("ab\x7f\x1bOA") + "\x1b[?62;4c", {.sixel = true}},
        {"an answer cut short by the next", std::string("\x1b[?20\x1b_Gi=31;OK\x1b\\") + kDa1, {.kitty = true}},
        {"no DA1 yet", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t", {.kitty = true, .cell_width = 10, .cell_height = 20}, false},
        {"nothing", "", {}, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        AnswerReader reader = read_all(c.bytes);
        EXPECT_EQ(reader.complete(), c.complete) << c.name;
        // The case is picked out by its name, so renaming it in the table without changing this
        // string would silently drop the check below.
        if (std::string_view(c.name) == "keys typed before the answers") {
            // The input starts with "ab", 7Fh and then the sequence ESC O A; only the first three
            // bytes are expected back, not the sequence.
            EXPECT_EQ(reader.typed(), "ab\x7f") << "the keys typed are kept, to be given back";
        }
        // The comparison is written out inside EXPECT_TRUE because operator== sits in this file's
        // unnamed namespace, where GoogleTest's own templates would not look for it. describe()
        // supplies the values that EXPECT_EQ would otherwise print.
        EXPECT_TRUE(reader.answers() == c.expected) << c.name << ": got " << describe(reader.answers());
    }
}

TEST(TerminalAnswersTest, TakesNothingAfterDa1)
{
    AnswerReader reader;
    std::string answers = std::string("\x1b[?62;22c") + "\x1b_Gi=31;OK\x1b\\";
    std::size_t taken = 0;
    // Stops without counting the byte for which take() returns true, so taken is that byte's
    // index. The DA1 answer has 9 bytes, so taken should be 8 and taken + 1 equals its length.
    while (taken < answers.size() && !reader.take(answers[taken]))
        ++taken;
    EXPECT_EQ(taken + 1, std::string("\x1b[?62;22c").size()) << "the DA1 answer's last byte ends the reading";
    // Goes on feeding the finished reader on purpose: the kitty answer in these bytes would set
    // the field if it were still being read.
    for (std::size_t i = taken + 1; i < answers.size(); ++i)
        reader.take(answers[i]);
    EXPECT_FALSE(reader.answers().kitty);
}

TEST(TerminalAnswersTest, DropsOverlongRuns)
{
    // A key held down inside what looks like a control sequence must not grow without bound.
    std::string bytes = "\x1b[" + std::string(100000, '1') + "t" + kDa1;
    AnswerReader reader = read_all(bytes);
    // Completion shows that the reader finds its way back after the long run, as the DA1 answer
    // directly behind it must still be recognised.
    EXPECT_TRUE(reader.complete());
    EXPECT_EQ(reader.answers().cell_width, 0);
}

}  // namespace
