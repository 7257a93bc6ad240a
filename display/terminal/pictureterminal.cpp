#include "display/terminal/pictureterminal.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "display/picturescaling.h"
#include "display/terminal/escapenumber.h"
#include "display/terminal/terminalkeys.h"
#include "display/terminal/terminalprobe.h"
#include "display/terminal/terminalrestore.h"
#include "display/terminal/terminalsession.h"
#include "hostio/writeall.h"

namespace display {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes that follow an ESC this late are not part of its sequence: it was the Escape key.
constexpr std::chrono::milliseconds kQuietAfterEscape{40};
// The alternate screen, cleared, without the cursor; and back to the shell's screen as it was.
constexpr char kTakeScreen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char kGiveBack[] = "\x1b[m\x1b[?25h\x1b[?1049l";

// While the viewer draws: keys come one at a time as they are typed, without echo; the
// interrupt and quit characters still end it, without throwing away what is queued.
termios viewing_settings(termios settings)
{
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    settings.c_lflag |= NOFLSH;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

void move_to(std::string& out, int row, int column)
{
    out += "\x1b[";
    append_number(out, static_cast<std::uint32_t>(row));
    out += ';';
    append_number(out, static_cast<std::uint32_t>(column));
    out += 'H';
}

// At most `columns` characters of `text`, cut at a character's start.
std::string fitted_line(const std::string& text, int columns)
{
    std::string line;
    int shown = 0;
    for (std::size_t i = 0; i < text.size() && shown < columns; ++shown) {
        std::size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        line.append(text, i, end - i);
        i = end;
    }
    return line;
}

}  // namespace

std::unique_ptr<PictureTerminal> PictureTerminal::open(const Picture& first)
{
    std::string path;
    int fd = open_terminal(path);
    if (fd < 0)
        return nullptr;
    termios original{};
    termios viewing{};
    if (tcgetattr(fd, &original) != 0 ||
        !arm_terminal_restore(path.c_str(), original, viewing = viewing_settings(original))) {
        ::close(fd);
        return nullptr;
    }
    ProbeResult result = ask(fd, original);
    std::optional<PictureLayout> layout;
    TerminalFacts facts;
    if (result.complete) {
        give_back_typed(fd, result.typed);
        facts = facts_of(fd, result.answers);
        layout = choose_picture_layout(facts, {first.width, first.height}, first.shape);
    }
    if (!layout || tcsetattr(fd, TCSANOW, &viewing) != 0) {
        tcsetattr(fd, TCSANOW, &original);
        disarm_terminal_restore();
        ::close(fd);
        return nullptr;
    }
    set_restore_sequence(kGiveBack);
    hostio::write_all(fd, kTakeScreen);
    return std::unique_ptr<PictureTerminal>(new PictureTerminal(fd, original, facts));
}

// The signal handlers of a stop, a going on and a resize (terminalrestore.h) wake the wait
// through a pipe of the terminal's own.
PictureTerminal::PictureTerminal(int fd, const termios& original, const TerminalFacts& facts)
    : fd_(fd), original_(original), facts_(facts)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read_ = ends[0];
        wake_write_ = ends[1];
        set_terminal_wake(wake_write_);
    }
}

PictureTerminal::~PictureTerminal() { close(); }

void PictureTerminal::close()
{
    if (closed_)
        return;
    closed_ = true;
    set_terminal_wake(-1);
    if (terminal_in_foreground()) {
        hostio::write_all(fd_, kGiveBack);
        tcsetattr(fd_, TCSADRAIN, &original_);
    }
    disarm_terminal_restore();
    ::close(fd_);
    for (int end : {wake_read_, wake_write_}) {
        if (end >= 0)
            ::close(end);
    }
}

// After a stop the terminal is taken again and the picture drawn whole; after a resize it is
// laid out again for the new size.
void PictureTerminal::see_to_events()
{
    char bytes[64];
    while (read(wake_read_, bytes, sizeof bytes) > 0) {
    }
    TerminalEvents events = take_terminal_events();
    if (events.continued && take_terminal_again()) {
        hostio::write_all(fd_, kTakeScreen);
        if (encoder_)
            encoder_->forget_shown();
        draw();
    } else if (events.resized) {
        draw();
    }
}

void PictureTerminal::show(Picture& picture)
{
    std::swap(shown_, picture);
    draw();
}

void PictureTerminal::set_status(const std::string& status)
{
    if (status == status_)
        return;
    status_ = status;
    draw();
}

// A new size of picture or of terminal takes a new layout, and the screen is cleared for it.
void PictureTerminal::lay_out()
{
    winsize size{};
    bool resized = false;
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && (size.ws_col != facts_.columns || size.ws_row != facts_.rows)) {
        facts_.columns = size.ws_col;
        facts_.rows = size.ws_row;
        facts_.width_pixels = size.ws_xpixel;
        facts_.height_pixels = size.ws_ypixel;
        resized = true;
    }
    Size picture{shown_.width, shown_.height};
    if (!resized && encoder_ && picture == laid_out_for_ && shown_.shape == shape_for_)
        return;
    laid_out_for_ = picture;
    shape_for_ = shown_.shape;
    layout_ = choose_picture_layout(facts_, picture, shown_.shape);
    encoder_ = layout_ ? encoder_for(layout_->layout, facts_.answers, layout_->drawn, shown_.shape) : nullptr;
    frame_ += "\x1b[2J";
}

void PictureTerminal::draw()
{
    if (closed_ || !is_showable(shown_) || !terminal_in_foreground())
        return;
    frame_.clear();
    lay_out();
    if (facts_.answers.synchronised)
        frame_ += "\x1b[?2026h";
    int status_row = 1;
    if (encoder_) {
        Size drawn = layout_->drawn;
        bool exact = drawn == Size{shown_.width, shown_.height};
        if (!exact)
            fitted_ = scaled_within(shown_, drawn);
        move_to(frame_, 1, 1);
        encoder_->encode(exact ? shown_ : fitted_, frame_);
        status_row = layout_->layout.rows + 1;
    }
    move_to(frame_, status_row, 1);
    frame_ += "\x1b[m\x1b[2K";
    frame_ += fitted_line(encoder_ ? status_ : status_ + " (the terminal is too small for the picture)",
                          std::max(1, facts_.columns - 1));
    if (facts_.answers.synchronised)
        frame_ += "\x1b[?2026l";
    FrameWrite write;
    if (write.allowed() && hostio::write_all(fd_, frame_) == 0)
        write.done();
    else if (encoder_)
        encoder_->forget_shown();
}

std::optional<KeyPress> PictureTerminal::wait(std::optional<Clock::time_point> deadline)
{
    for (;;) {
        for (const KeyPress& key : take_terminal_keys(pending_, false))
            keys_.push_back(key);
        if (!keys_.empty()) {
            KeyPress key = keys_.front();
            keys_.pop_front();
            return key;
        }
        int timeout = -1;
        Clock::time_point now = Clock::now();
        if (deadline) {
            if (now >= *deadline)
                return std::nullopt;
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count());
        }
        bool escape_waiting = !pending_.empty();
        if (escape_waiting && (timeout < 0 || timeout > kQuietAfterEscape.count()))
            timeout = static_cast<int>(kQuietAfterEscape.count());
        pollfd in[2] = {{fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        int ready = poll(in, wake_read_ >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR)
            return KeyPress{Key::kEscape};  // the terminal is gone: as good as a close
        if (ready > 0 && (in[1].revents & POLLIN) != 0) {
            see_to_events();
            continue;
        }
        if (ready > 0 && (in[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char bytes[256];
            ssize_t n = read(fd_, bytes, sizeof bytes);
            // Outside the terminal's foreground a read fails with EIO: nothing to read till it is back.
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EIO))
                return KeyPress{Key::kEscape};
            if (n > 0)
                pending_.append(bytes, static_cast<std::size_t>(n));
        } else if (ready == 0 && escape_waiting) {
            for (const KeyPress& key : take_terminal_keys(pending_, true))
                keys_.push_back(key);
        }
    }
}

}  // namespace display
