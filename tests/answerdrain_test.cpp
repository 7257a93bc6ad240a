// The drain that a way out reads the terminal's answers with: it ends at the end of the DA1
// answer and nowhere else, and never waits past the deadline for a terminal that does not end.
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "display/terminal/answerdrain.h"

namespace {

using display::AnswerDrain;

struct Case {
    const char* name;
    std::string bytes;
    int ends_at;  // the index of the byte that ends the DA1 answer; -1 where none does
};

int end_of(const std::string& bytes)
{
    AnswerDrain drain;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (drain.take(bytes[i]))
            return static_cast<int>(i);
    }
    return -1;
}

TEST(AnswerDrainTest, EndsAtTheEndOfDa1Only)
{
    const std::vector<Case> cases = {
        // clang-format off
        {"DA1 alone", "\x1b[?62;22c", 8},
        {"after every other answer", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?2026;2$y\x1bP1+r524742\x1b\\\x1bP1$r0m\x1b\\\x1b[31;1R\x1b[?1;2c", 68},
        {"DECRPM's answer is not DA1", "\x1b[?2026;2$y", -1},
        {"a c inside kitty's answer", "\x1b_Gi=31;[?1c\x1b\\", -1},
        {"kitty's answer cut short by DA1", "\x1b_Gi=31;\x1b[?1c", 12},
        {"a DCS answer cut short by DA1", "\x1bP1$r\x1b[?c", 8},
        {"a secondary DA answer", "\x1b[>84;0;0c", -1},
        {"typed keys and an arrow", "ls\x1bOA\x1b[A", -1},
        {"an OSC answer ended by BEL, then DA1", "\x1b]11;rgb:0/0/0\x07\x1b[?62c", 20},
        {"BEL does not end a DCS answer", "\x1bP1+r\x07[?62c\x1b\\", -1},
        {"cut short by a new escape", "\x1b[?6\x1b[?62c", 9},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(end_of(c.bytes), c.ends_at) << c.name;
}

TEST(AnswerDrainTest, ATooLongSequenceIsNoAnswer)
{
    EXPECT_EQ(end_of("\x1b[?" + std::string(300, '1') + "c"), -1);
    EXPECT_EQ(end_of("\x1b[?" + std::string(300, '1') + "c\x1b[?62c"), 309);
}

TEST(AnswerDrainTest, ReadsUpToTheEndOrTheDeadline)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    const std::string answers = "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c";
    ASSERT_EQ(write(ends[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    AnswerDrain ended;
    EXPECT_TRUE(display::drain_answers(ends[0], display::monotonic_nanos() + 10'000'000'000, ended));

    // Only part of the answers, and the deadline already past: what is there is read, and then
    // no wait.
    ASSERT_EQ(write(ends[1], answers.data(), 5), 5);
    AnswerDrain cut;
    EXPECT_FALSE(display::drain_answers(ends[0], display::monotonic_nanos() - 1, cut));
    char left = 0;
    EXPECT_EQ(read(ends[0], &left, 1), -1) << "a byte was left unread";
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
