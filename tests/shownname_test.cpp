// How the tools show file names: as they are, or, holding anything a terminal would act on or
// could not show, whole in $'...' quoting with those bytes escaped.
#include <gtest/gtest.h>

#include <string>

#include "tools/toolsupport/shownname.h"

namespace {

TEST(ShownName, ControlsAndBytesOutsideUtf8AreEscaped)
{
    struct Case {
        const char* name;
        std::string in, shown;
    } cases[] = {
        // clang-format off
        {"a plain name", "walk/a b.gif", "walk/a b.gif"},
        {"UTF-8 letters", "m\xC3\xA4rz-\xE2\x82\xAC-\xF0\x9F\x8E\x9E.fli", "m\xC3\xA4rz-\xE2\x82\xAC-\xF0\x9F\x8E\x9E.fli"},
        {"a quote and a backslash alone", "it's\\a.gif", "it's\\a.gif"},
        {"a title sequence", "a\x1B]0;owned\x07.fli", "$'a\\e]0;owned\\a.fli'"},
        {"clearing the screen", "\x1B[2J.gif", "$'\\e[2J.gif'"},
        {"line ends and a tab", "a\nb\rc\td", "$'a\\nb\\rc\\td'"},
        {"other C0 controls and DEL", std::string("\x01\x1F\x7F", 3), "$'\\x01\\x1f\\x7f'"},
        {"with a quote and a backslash", "it's\\\x1B", "$'it\\'s\\\\\\e'"},
        {"C1 controls as UTF-8", "a\xC2\x9B" "b\xC2\x85", "$'a\\xc2\\x9bb\\xc2\\x85'"},
        {"a C1 control as one byte", "a\x9B[2J", "$'a\\x9b[2J'"},
        {"a sequence cut short", "a\xE2\x82", "$'a\\xe2\\x82'"},
        {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", "$'\\xc0\\xaf\\xed\\xa0\\x80'"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "$'\\xf4\\x90\\x80\\x80'"},
        {"U+00A0 is shown", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolsupport::shown_name(c.in), c.shown);
    }
}

}  // namespace
