/*
 * Keeps reported lines back while the picture holds the terminal, and prints them only after
 * close() has given it up.
 */
#include "tools/fliview/terminaldisplay.h"

#include <cstdio>

namespace fliview {

void TerminalDisplay::close()
{
    terminal_->close();
    for (const std::string& line : reports_)
        std::fprintf(stderr, "%s\n", line.c_str());
    // Emptied so another close() prints no line twice.
    reports_.clear();
    std::fflush(stderr);
}

void TerminalDisplay::show_keys()
{
    terminal_->set_status("keys: Space pause, Right/Left a frame, Home, l loop, +/- pace, 0, PgDn/PgUp or n/p files, "
                          "q end");
}

}  // namespace fliview
