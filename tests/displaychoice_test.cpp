// The window first, the terminal only where no window can be shown, and frames only to the
// one chosen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/displaychoice.h"

namespace {

using display::DisplayChoice;
using machine::Monitor;
using machine::Snapshot;

// Stands in for a window or a terminal: it gives a fixed answer to the mode query and records what
// reaches it, so the test can tell which monitor was used.
class CountingMonitor final : public Monitor {
public:
    explicit CountingMonitor(bool mode13h) : mode13h_(mode13h) {}
    bool shows_mode13h() override
    {
        ++asked;
        return mode13h_;
    }
    void set_title(const std::string& name) override { title = name; }
    void show(const Snapshot&) override { ++shown; }

    int asked = 0;
    int shown = 0;
    std::string title;

private:
    bool mode13h_;
};

struct Case {
    const char* name;
    bool first, second;
    bool answer;
    // second_asked is a flag, 0 or 1, while the two shown fields are exact frame counts.
    int second_asked, first_shown, second_shown;
};

TEST(DisplayChoiceTest, ChoosesTheFirstThatShowsMode13h)
{
    const std::vector<Case> cases = {
        // clang-format off
        {"window", true, true, true, 0, 2, 0},
        {"no window, a terminal", false, true, true, 1, 0, 2},
        {"neither", false, false, false, 1, 0, 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        CountingMonitor first(c.first);
        CountingMonitor second(c.second);
        DisplayChoice choice(first, second);
        choice.set_title("pretty.fli");
        Snapshot frame;
        choice.show(frame);  // before the mode query: no one's yet
        EXPECT_EQ(choice.shows_mode13h(), c.answer) << c.name;
        // The repeated query must give the same answer and leave the choice as it was.
        EXPECT_EQ(choice.shows_mode13h(), c.answer) << c.name;
        choice.show(frame);
        choice.show(frame);
        EXPECT_EQ(second.asked > 0 ? 1 : 0, c.second_asked) << c.name;
        // Three frames are sent but the expected count is at most 2, because the one sent before
        // the mode query must reach neither monitor.
        EXPECT_EQ(first.shown, c.first_shown) << c.name;
        EXPECT_EQ(second.shown, c.second_shown) << c.name;
        // The first monitor gets the title in every case, even where it cannot show the mode, as
        // the title is set before the query.
        EXPECT_EQ(first.title, "pretty.fli") << c.name;
    }
}

}  // namespace
