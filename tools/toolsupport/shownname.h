// File names as the tools show them in messages. A name is printed as it is unless it holds a
// byte that a terminal would act on or could not show: a control character (which could set
// the terminal's title, clear it or move the cursor), a C1 control, or a byte that is not part
// of a UTF-8 character. Such a name is shown whole in the shell's $'...' quoting, with those
// bytes, the backslash and the quote escaped, so that it is unambiguous and can be pasted back
// into a shell as the same name.
#pragma once

#include <string>
#include <string_view>

namespace toolsupport {

std::string shown_name(std::string_view name);

}  // namespace toolsupport
