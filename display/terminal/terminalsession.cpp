#include "display/terminal/terminalsession.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display/terminal/halfblockencoder.h"
#include "display/terminal/kittyencoder.h"
#include "display/terminal/sixelencoder.h"
#include "display/terminal/terminalrestore.h"

namespace display {

namespace {

// How long the terminal's answers are waited for before it counts as not answering, and then
// read and thrown away at most, so that a late one does not reach the shell.
constexpr std::chrono::milliseconds kAnswersLimit{500};

std::string_view variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool contains_ignoring_case(std::string_view text, std::string_view part)
{
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < part.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(text[at + i])) == part[i];
        if (same)
            return true;
    }
    return false;
}


// The locale's character set is UTF-8.
bool utf8_locale()
{
    std::string_view value = variable(locale_variable());
    return contains_ignoring_case(value, "utf-8") || contains_ignoring_case(value, "utf8");
}

// COLORTERM, or a terminal type of the terminal database's direct-colour entries (xterm-direct,
// tmux-direct): the user's own word that 24-bit colour is shown, where no answer says so (tmux
// answers neither direct-colour question, whatever the terminal around it can do).
bool colour_variable_direct()
{
    std::string_view value = variable("COLORTERM");
    return value == "truecolor" || value == "24bit" || variable("TERM").ends_with("-direct");
}

// A terminal that shows escape sequences as text would show the queries: it is not asked.
bool takes_escape_sequences()
{
    std::string_view term = variable("TERM");
    return !term.empty() && term != "dumb";
}

// Terminal multiplexers that take an APC string as a title: no kitty graphics through them.
bool inside_multiplexer() { return !variable("TMUX").empty() || !variable("STY").empty(); }





termios raw_input(termios settings)
{
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    return settings;
}

}  // namespace

// The variable that sets the locale's characters, as the C library takes it from the
// environment: the first of LC_ALL, LC_CTYPE and LANG that is set (LANG where none is).
const char* locale_variable()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE"}) {
        if (!variable(name).empty())
            return name;
    }
    return "LANG";
}

// The terminal that standard output shows on, opened anew for reading its answers; only when
// this process is in its foreground, since reading it from the background would stop the
// process. Returns -1 where there is no such terminal.
int open_terminal(std::string& path)
{
    if (isatty(STDOUT_FILENO) == 0 || !takes_escape_sequences())
        return -1;
    const char* name = ttyname(STDOUT_FILENO);
    if (name == nullptr)
        return -1;
    path = name;
    int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat out {};
    struct stat opened {};
    bool same = fstat(STDOUT_FILENO, &out) == 0 && fstat(fd, &opened) == 0 && out.st_rdev == opened.st_rdev;
    if (!same || tcgetpgrp(fd) != getpgrp()) {
        close(fd);
        return -1;
    }
    return fd;
}

TerminalFacts facts_of(int fd, const TerminalAnswers& answers)
{
    TerminalFacts facts;
    facts.answers = answers;
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0) {
        facts.columns = size.ws_col;
        facts.rows = size.ws_row;
        facts.width_pixels = size.ws_xpixel;
        facts.height_pixels = size.ws_ypixel;
    }
    facts.colour_variable_direct = colour_variable_direct();
    facts.utf8 = utf8_locale();
    return facts;
}

// One image id for this run: a later run in the same terminal then replaces nothing of this
// one's last frame.
std::uint32_t image_id()
{
    auto id = static_cast<std::uint32_t>(getpid()) * 2654435761u ^ static_cast<std::uint32_t>(std::time(nullptr));
    return id > 31 ? id : id + 32;  // clear of the id that the query uses
}

std::unique_ptr<PictureEncoder> encoder_for(const TerminalLayout& layout, const TerminalAnswers& answers)
{
    switch (layout.drawing) {
    case TerminalDrawing::kKitty:
        return std::make_unique<KittyEncoder>(image_id(), layout.columns, layout.rows, answers.kitty_deflate);
    case TerminalDrawing::kSixel: return std::make_unique<SixelEncoder>(layout.factor);
    case TerminalDrawing::kHalfBlocks: return std::make_unique<HalfBlockEncoder>();
    }
    return nullptr;
}

// While vumo draws: typed keys are not echoed (they would land in the picture), and the
// interrupt and quit characters do not throw away output already queued, which would cut a
// frame and the cursor's way back short, and leave the prompt inside the picture.
termios playing_settings(termios settings)
{
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    settings.c_lflag |= NOFLSH;
    return settings;
}

// Keys typed while the terminal answered go back into its input, for the shell to read after
// vumo; where the system does not allow that (TIOCSTI refused), they are lost.
void give_back_typed(int fd, const std::string& typed)
{
    for (char c : typed) {
        if (ioctl(fd, TIOCSTI, &c) != 0)
            return;
    }
}

ProbeResult ask(int fd, const termios& original)
{
    ProbeResult result;
    termios raw = raw_input(playing_settings(original));
    if (tcsetattr(fd, TCSANOW, &raw) == 0) {
        ProbeOptions options{!inside_multiplexer()};
        expect_terminal_answers(kAnswersLimit);
        result = probe_terminal(fd, options);
        if (result.complete)
            terminal_answers_read();
        else
            take_terminal_answers();  // a late answer must not reach the shell as typed text
    }
    return result;
}

std::unique_ptr<PictureEncoder> encoder_for(const TerminalLayout& layout, const TerminalAnswers& answers, Size picture,
                                            PixelShape shape)
{
    switch (layout.drawing) {
    case TerminalDrawing::kKitty:
        return std::make_unique<KittyEncoder>(image_id(), layout.columns, layout.rows, answers.kitty_deflate, picture);
    case TerminalDrawing::kSixel: return std::make_unique<SixelEncoder>(layout.factor, picture, shape);
    case TerminalDrawing::kHalfBlocks: return std::make_unique<HalfBlockEncoder>(picture.width, picture.height);
    }
    return nullptr;
}

}  // namespace display
