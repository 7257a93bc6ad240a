#include "display/terminal/terminalmonitor.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "display/terminal/halfblockencoder.h"
#include "display/terminal/kittyencoder.h"
#include "display/terminal/sixelencoder.h"
#include "display/terminal/terminalprobe.h"
#include "display/terminal/terminalrestore.h"
#include "display/terminal/terminalsession.h"
#include "display/terminal/terminalwriter.h"

namespace display {

namespace {

// A terminal that answered, and would be drawn on with half-blocks if only vumo knew that it
// shows 24-bit colour, or if the locale's characters were UTF-8, gets a line for each of them
// that is missing: nothing else would tell the user why it refused. Half-block characters are
// not drawn whatever the locale: a terminal set up for another character set may show them
// wrong.
void tell_what_is_missing(const TerminalFacts& facts)
{
    TerminalFacts complete = facts;
    complete.colour_variable_direct = true;
    complete.utf8 = true;
    if (choose_layout(facts) || !choose_layout(complete))
        return;
    if (!facts.answers.direct_colour && !facts.colour_variable_direct)
        std::fprintf(stderr, "vumo: the terminal did not say that it shows 24-bit colour; if it does, tell vumo with "
                             "COLORTERM=truecolor\n");
    if (!facts.utf8)
        std::fprintf(stderr, "vumo: half-blocks need a UTF-8 locale, which %s does not name; give one, for example "
                             "%s=C.UTF-8\n",
                     locale_variable(), locale_variable());
}

}  // namespace

TerminalMonitor::~TerminalMonitor() { program_ended(); }

bool TerminalMonitor::shows_mode13h()
{
    if (!probed_) {
        probed_ = true;
        probe();
    }
    return writer_ != nullptr && !ended_;
}

void TerminalMonitor::probe()
{
    std::string path;
    int fd = open_terminal(path);
    if (fd < 0)
        return;
    termios original{};
    if (tcgetattr(fd, &original) == 0 && arm_terminal_restore(path.c_str(), original, playing_settings(original)))
        choose(fd, path, original);
    close(fd);
}

// The terminal keeps the drawing settings from here to the end only where it can draw.
void TerminalMonitor::choose(int fd, const std::string& path, const termios& original)
{
    ProbeResult result = ask(fd, original);
    if (result.complete) {
        give_back_typed(fd, result.typed);
        TerminalFacts facts = facts_of(fd, result.answers);
        layout_ = choose_layout(facts);
        tell_what_is_missing(facts);
    }
    termios playing = playing_settings(original);
    if (layout_ && tcsetattr(fd, TCSANOW, &playing) == 0) {
        winsize size{};
        ioctl(fd, TIOCGWINSZ, &size);
        TerminalPlace place{result.answers.cursor_row, result.answers.cursor_column, size.ws_row, size.ws_col,
                            result.answers.synchronised};
        writer_ = std::make_unique<TerminalWriter>(*layout_, encoder_for(*layout_, result.answers), place);
        if (writer_->start(path.c_str()))
            return;
        writer_.reset();
    }
    layout_.reset();
    tcsetattr(fd, TCSANOW, &original);
    disarm_terminal_restore();
}

void TerminalMonitor::show(const Snapshot& snapshot)
{
    if (writer_ != nullptr && !ended_)
        writer_->publish(snapshot);
}

void TerminalMonitor::program_ended()
{
    if (ended_)
        return;
    ended_ = true;
    if (writer_ == nullptr)
        return;
    writer_->finish();
    restore_terminal_at_end();
    disarm_terminal_restore();
}

}  // namespace display
