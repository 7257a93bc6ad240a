// PNG frame names: one %d with an optional 0 flag and width, %% for a percent sign, and nothing
// else taken as a conversion.
#include <gtest/gtest.h>

#include "tools/fliexport/framepattern.h"

namespace {

using fliexport::FramePattern;

TEST(FramePattern, NamesFramesAsPrintfWouldForTheConversionsItTakes)
{
    struct Case {
        const char* pattern;
        int number;
        const char* name;
    } cases[] = {
        // clang-format off
        {"frame-%04d.png", 7, "frame-0007.png"},
        {"frame-%04d.png", 12345, "frame-12345.png"},
        {"f%d.png", 3, "f3.png"},
        {"f%0d.png", 3, "f3.png"},
        {"%3d.png", 4, "  4.png"},
        {"100%%-%02d.png", 5, "100%-05.png"},
        {"dir%%/x-%d-%%.png", 9, "dir%/x-9-%.png"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto pattern = FramePattern::parse(c.pattern);
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->name(c.number), c.name);
    }
}

TEST(FramePattern, RefusesAnythingElse)
{
    for (const char* text :
         {"frame.png", "%s.png", "%d%d.png", "%x.png", "%-3d.png", "%+d.png", "% d.png", "%3.1d.png", "%ld.png",
          "%n.png", "%00d.png", "%*d.png", "%1$d.png", "x%", "%256d.png", "%99999999999999999999d.png"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(FramePattern::parse(text));
    }
    EXPECT_TRUE(FramePattern::parse("%255d.png"));
}

}  // namespace
