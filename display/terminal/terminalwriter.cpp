#include "display/terminal/terminalwriter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "display/terminal/escapenumber.h"
#include "display/terminal/terminalrestore.h"
#include "hostio/writeall.h"

namespace display {

namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kBeginUpdate[] = "\x1b[?2026h";
constexpr char kEndUpdate[] = "\x1b[?2026l";
constexpr char kResetColours[] = "\x1b[m";
constexpr char kEraseBelow[] = "\x1b[J";
constexpr char kEraseAbove[] = "\x1b[1J";  // from the screen's first cell to the cursor's
constexpr char kEraseRight[] = "\x1b[K";
constexpr char kEndKittyChunks[] = "\x1b_Gm=0,q=2;\x1b\\";
constexpr std::size_t kTextChunk = 4096;

void append_count(std::string& out, int n, char final)
{
    out += "\x1b[";
    append_number(out, n);
    out += final;
}

void append_position(std::string& out, int row)
{
    out += "\x1b[";
    append_number(out, row);
    out += ";1H";
}

// The writer takes none of the signals that the host handles: their handlers run on the other
// threads and wait for the frame that this one is writing. Faults stay with the thread that
// causes them.
void block_signals()
{
    sigset_t set;
    sigfillset(&set);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&set, fault);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool make_pipe(int& read_end, int& write_end, int flags)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | flags) != 0)
        return false;
    read_end = ends[0];
    write_end = ends[1];
    return true;
}

void close_fd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

}  // namespace

TerminalWriter::TerminalWriter(const TerminalLayout& layout, std::unique_ptr<PictureEncoder> encoder,
                               const TerminalPlace& place)
    : layout_(layout), encoder_(std::move(encoder)), place_(place)
{
}

TerminalWriter::~TerminalWriter()
{
    finish();
    close_fd(wake_read_);
    close_fd(wake_write_);
    close_fd(fd_);
}

bool TerminalWriter::start(const char* path)
{
    int text_write = -1;
    fd_ = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    saved_stdout_ = fd_ >= 0 ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    bool ready = saved_stdout_ >= 0 && make_pipe(wake_read_, wake_write_, O_NONBLOCK) &&
                 make_pipe(text_, text_write, O_NONBLOCK);
    // The program's lines wait in its buffer until now, so none is left behind in the terminal.
    std::fflush(stdout);
    if (!ready || dup2(text_write, STDOUT_FILENO) < 0) {
        close_fd(text_write);
        close_fd(text_);
        close_fd(saved_stdout_);
        close_fd(wake_read_);
        close_fd(wake_write_);
        close_fd(fd_);
        return false;
    }
    close_fd(text_write);
    // Blocking writes from the program: its lines are few, and are never dropped.
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) & ~O_NONBLOCK);
    set_terminal_wake(wake_write_);
    thread_ = std::thread([this] { run(); });
    return true;
}

void TerminalWriter::publish(const Snapshot& snapshot)
{
    if (!handoff_.publish(snapshot))
        return;  // the writer has not taken the last one yet: it has been woken already
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(wake_write_, &byte, 1);  // a full pipe has a wake-up in it already
}

void TerminalWriter::finish()
{
    if (!thread_.joinable())
        return;
    std::fflush(stdout);
    // Standard output is the terminal again; that closes the pipe, so the writer reads to its end.
    dup2(saved_stdout_, STDOUT_FILENO);
    close_fd(saved_stdout_);
    finishing_.store(true);
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(wake_write_, &byte, 1);
    thread_.join();
    set_terminal_wake(-1);
}

void TerminalWriter::run()
{
    block_signals();
    for (;;) {
        // Read before taking: what was handed over before finish() is taken below.
        bool finishing = finishing_.load();
        wait_for_terminal_to_take();
        see_to_events();
        const Snapshot* fresh = handoff_.take();
        if (fresh != nullptr)
            current_ = fresh;
        // A new frame, or the last one again where the terminal needs it whole.
        if (fresh != nullptr || ((whole_ || away_) && current_ != nullptr))
            draw();
        forward_text();
        if (finishing && fresh == nullptr && text_ < 0)
            break;
        if (fresh == nullptr)
            wait_for_work();
    }
    end_text_line();
}

// The bytes written that the terminal has not taken yet, where the system tells (TIOCOUTQ: a
// serial line's driver does; Linux's pseudo-terminals say 0 whatever they hold).
int TerminalWriter::untaken() const
{
    int queued = 0;
    return ioctl(fd_, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

// At most one frame in flight beyond what the terminal has taken: a line slower than the frames
// would otherwise queue several of them, each shown later than the one before, and the end with
// them. Frames handed over meanwhile wait in the hand-off, where only the newest is kept, so the
// one drawn next is the newest that the line allows. A way out, a stop or a change of size ends
// the wait: they see to the terminal first.
void TerminalWriter::wait_for_terminal_to_take() const
{
    constexpr timespec kStep{0, 2'000'000};
    while (started_ && untaken() > 0 && !frame_abandoned().load() && !terminal_events_waiting())
        nanosleep(&kStep, nullptr);
}

// Waits for a frame, a line, an event or the end.
void TerminalWriter::wait_for_work()
{
    pollfd ready[2] = {{wake_read_, POLLIN, 0}, {text_, POLLIN, 0}};
    while (poll(ready, text_ >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
    }
    char drained[64];
    while (read(wake_read_, drained, sizeof drained) > 0) {
    }
}

void TerminalWriter::see_to_events()
{
    TerminalEvents events = take_terminal_events();
    if (events.resized)
        see_to_resize();
    if (events.continued)
        see_to_continue();
}

// The picture stays where it fits, and comes back whole wherever the terminal is large enough
// again, after any number of sizes in between; while it does not fit, nothing is drawn, and
// nothing past the terminal's edges. The terminal keeps the cursor's line where it can, so the
// picture is drawn again by moving up from the cursor; where the line below the picture is
// estimated to be only matters to a way out that cuts a frame short.
void TerminalWriter::see_to_resize()
{
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0)
        return;
    place_.rows = size.ws_row;
    place_.columns = size.ws_col;
    too_small_ = layout_.columns > place_.columns || layout_.rows + 1 + text_lines_ > place_.rows;
    if (below_ > 0 && !too_small_) {
        // Moving up never goes above the screen's first row: the picture starts on it or below.
        below_ = std::clamp(below_ + text_lines_, layout_.rows + 1 + text_lines_, place_.rows) - text_lines_;
    }
    whole_ = true;
    clear_below_ = true;
    update_restore_sequence();
}

void TerminalWriter::see_to_continue()
{
    away_ = true;
    whole_ = true;
    again_ = started_;
}

void TerminalWriter::draw()
{
    if (stopped_ || too_small_)
        return;  // a picture that does not fit waits, whole_ set, for a size where it does
    if (away_) {
        if (!take_terminal_again())
            return;  // still not in the foreground: the shell has the screen
        away_ = false;
    } else if (!terminal_in_foreground()) {
        away_ = true;
        whole_ = true;
        again_ = started_;
        return;
    }
    frame_.clear();
    if (place_.synchronised)
        frame_ += kBeginUpdate;
    place_frame(frame_);
    if (stopped_)
        return;
    if (whole_)
        encoder_->forget_shown();
    if (clear_below_)
        clear_around(frame_);
    encoder_->encode(*current_, frame_);
    append_count(frame_, layout_.rows + text_lines_, 'B');
    // What the shell wrote below the picture while vumo was stopped, or what a change of size
    // left there of a frame that it cut short.
    if ((again_ || clear_below_) && text_lines_ == 0)
        frame_ += kEraseBelow;
    if (place_.synchronised)
        frame_ += kEndUpdate;
    whole_ = false;
    again_ = false;
    clear_below_ = false;
    if (!send(frame_)) {
        encoder_->forget_shown();
        whole_ = true;
    }
}

// After a change of size the terminal may have moved older pictures, or parts of one that the
// change cut short, anywhere on the screen: from the picture's top-left cell, everything on the
// screen above it and on its rows right of it is cleared before it is drawn (and below it
// after), so that only the picture is left.
void TerminalWriter::clear_around(std::string& out) const
{
    out += kEraseAbove;
    if (layout_.columns >= place_.columns)
        return;
    for (int row = 0; row < layout_.rows; ++row) {
        if (row > 0)
            append_count(out, 1, 'B');
        append_count(out, layout_.columns + 1, 'G');
        out += kEraseRight;
    }
    out += '\r';
    if (layout_.rows > 1)
        append_count(out, layout_.rows - 1, 'A');
}

// The cursor to the picture's top-left cell. The first frame first makes room below the
// cursor's line (or below the text on it), scrolling as far as needed; later ones move up from
// the line below the picture, or, after the screen was used meanwhile, to the picture's row.
void TerminalWriter::place_frame(std::string& out)
{
    if (again_ && below_ == 0) {
        started_ = false;  // where the picture was is not known: it is drawn anew below the cursor
        text_lines_ = 0;
    }
    if (!started_) {
        out += kHideCursor;
        int extra = place_.cursor_column > 1 ? 1 : 0;
        out += extra > 0 ? "\r\n" : "\r";
        out.append(static_cast<std::size_t>(layout_.rows), '\n');
        if (place_.cursor_row > 0)
            below_ = std::min(place_.cursor_row + extra + layout_.rows, place_.rows);
        out += '\r';
        append_count(out, layout_.rows, 'A');
        started_ = true;
        text_lines_ = 0;
        place_.cursor_column = 1;
        update_restore_sequence();
        return;
    }
    if (again_) {
        int top = text_cursor_row() - text_lines_ - layout_.rows;
        if (top < 1) {
            stopped_ = true;  // the program's lines have scrolled the picture off the screen
            update_restore_sequence();
            return;
        }
        out += kHideCursor;
        append_position(out, top);
        return;
    }
    out += '\r';
    append_count(out, layout_.rows + text_lines_, 'A');
}

// One frame or run of text, through a FrameWrite, so that a way out waits for it or stops it.
bool TerminalWriter::send(std::string_view bytes)
{
    FrameWrite guard;
    if (!guard.allowed())
        return false;
    int error = hostio::write_all(fd_, bytes, hostio::kWaitForever, &frame_abandoned());
    if (error == 0)
        guard.done();
    if (error == 0 || error == ECANCELED)
        return error == 0;
    std::fprintf(stderr, "vumo: the terminal stopped taking the picture: %s\n", std::strerror(error));
    stopped_ = true;
    return false;
}

void TerminalWriter::forward_text()
{
    if (text_ >= 0) {
        char chunk[kTextChunk];
        for (;;) {
            ssize_t n = read(text_, chunk, sizeof chunk);
            if (n > 0) {
                unsent_text_.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EINTR && errno != EAGAIN))
                close_fd(text_);
            if (n == 0 || errno != EINTR)
                break;
        }
    }
    if (unsent_text_.empty() || !send(unsent_text_))
        return;
    follow_text(unsent_text_);
    unsent_text_.clear();
    update_restore_sequence();
}

// Where the program's text leaves the cursor: its lines count below the picture, and before
// the first frame they move the place where the picture will go.
void TerminalWriter::follow_text(std::string_view text)
{
    for (char c : text) {
        if (c == '\n') {
            if (started_)
                ++text_lines_;
            else if (place_.cursor_row > 0)
                place_.cursor_row = std::min(place_.cursor_row + 1, place_.rows);
            place_.cursor_column = 1;
        } else if (c == '\r') {
            place_.cursor_column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++place_.cursor_column;
        }
    }
}

// A line of the program's left open is ended, so that the prompt comes below it.
void TerminalWriter::end_text_line()
{
    if (place_.cursor_column > 1 && started_ && send("\r\n"))
        follow_text("\n");
    update_restore_sequence();
}

// The row that the cursor is on after the picture and the program's lines below it.
int TerminalWriter::text_cursor_row() const { return below_ > 0 ? std::min(below_ + text_lines_, place_.rows) : 0; }

// Every way out from here on: the colours reset, any synchronised update ended and the cursor
// shown. Every whole frame and line leaves the cursor on the line below the picture (or the
// program's lines), so only a way out that cuts one short moves it there, by its absolute
// position, whatever part of a frame the terminal took. That position is an estimate after the
// terminal changed its size (some terminals bring lines back from their scrollback as they grow,
// which moves the cursor's line down), so no other way out trusts it. Where the picture no
// longer fits, the cursor stays where the terminal put it.
void TerminalWriter::update_restore_sequence()
{
    if (!started_)
        return;
    std::string sequence = kResetColours;
    if (place_.synchronised)
        sequence += kEndUpdate;
    sequence += kShowCursor;
    // A kitty image sent in chunks stays open in the terminal until its last chunk: an empty
    // last one, quietly, closes it.
    std::string cut = layout_.drawing == TerminalDrawing::kKitty ? kEndKittyChunks : "";
    if (!stopped_ && !too_small_ && text_cursor_row() > 0)
        append_position(cut, text_cursor_row());
    set_restore_sequence(sequence, cut);
}

}  // namespace display
