/*
 * Shows a batch's progress on one terminal line that is redrawn in place. Workers store each
 * file's frame total and progress in atomics, one pair for each file, and the drawing side adds
 * them up afresh for every redraw, so no lock is needed. The time of the last draw and whether a
 * line is showing are plain members, which is why drawing and clearing belong to a single thread.
 */
#include "tools/fliexport/progressline.h"

#include <algorithm>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace fliexport {

namespace {

// A few redraws a second, which a terminal takes without slowing the batch down.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
// The estimate of the time left waits for a little of the batch to be done.
constexpr auto kEstimateAfter = std::chrono::seconds(1);
constexpr std::size_t kWidestBar = 30;
constexpr std::size_t kNarrowestTerminal = 20;

// Hours appear only from 3600 seconds on: 3725 gives "1:02:05", 59 gives "0:59".
std::string time_text(long long seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::size_t terminal_columns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

}  // namespace

// The empty parentheses after new[] set every counter to zero, so files not yet started can be
// read at once.
ProgressLine::ProgressLine(std::size_t files, bool terminal)
    : files_(files), terminal_(terminal), frames_(new std::atomic<std::int64_t>[files]()),
      done_(new std::atomic<std::int64_t>[files]())
{
}

void ProgressLine::started(std::size_t file, std::int64_t frames) { frames_[file].store(frames); }

void ProgressLine::frames_done(std::size_t file, std::int64_t done) { done_[file].store(done); }

void ProgressLine::finished(std::size_t file)
{
    // A file that failed before its frames were known has a total of 0 and would never count.
    // Giving it one frame, done, makes it a whole file in the fraction.
    if (frames_[file].load() <= 0)
        frames_[file].store(1);
    done_[file].store(frames_[file].load());
    files_done_.fetch_add(1);
}

// Each file weighs the same however many frames it has: with one of two files finished and the
// other at 50 of 100 frames, the result is 0.75.
double ProgressLine::fraction_done() const
{
    if (files_ == 0)
        return 1;
    double done = 0;
    for (std::size_t i = 0; i < files_; ++i) {
        std::int64_t frames = frames_[i].load();
        if (frames > 0)
            done += std::min(1.0, static_cast<double>(done_[i].load()) / static_cast<double>(frames));
    }
    return done / static_cast<double>(files_);
}

std::string ProgressLine::text(std::size_t columns) const
{
    std::int64_t frames = 0;
    for (std::size_t i = 0; i < files_; ++i)
        frames += done_[i].load();
    char counts[96];
    std::snprintf(counts, sizeof counts, " %zu of %zu files, %lld frames", files_done_.load(), files_,
                  static_cast<long long>(frames));
    std::string tail = counts;
    double fraction = fraction_done();
    auto elapsed = Clock::now() - started_;
    if (elapsed >= kEstimateAfter && fraction > 0) {
        // Assumes the rest goes at the average speed so far: 30 seconds at a fraction of 0.25
        // leave 30 * 0.75 / 0.25 = 90, shown as "1:30 left".
        double seconds = std::chrono::duration<double>(elapsed).count() * (1 - fraction) / fraction;
        tail += ", " + time_text(static_cast<long long>(seconds + 0.5)) + " left";
    }
    std::string line = "vumo-fliexport: ";
    // Never as wide as the terminal, so that it never wraps and \r always reaches its start.
    std::size_t room = columns > line.size() + tail.size() + 3 ? columns - line.size() - tail.size() - 3 : 0;
    // The 3 columns already taken off the room are the two brackets and one left free at the edge.
    std::size_t bar = std::min(kWidestBar, room);
    if (bar > 0) {
        auto filled = static_cast<std::size_t>(fraction * static_cast<double>(bar));
        line += "[" + std::string(filled, '#') + std::string(bar - filled, '.') + "]";
    }
    line += tail;
    if (columns > 1 && line.size() >= columns)
        line.resize(columns - 1);
    return line;
}

void ProgressLine::redraw(bool now)
{
    if (!terminal_)
        return;
    Clock::time_point time = Clock::now();
    // While no line is showing, the wait is skipped, so the bar returns on the first redraw after
    // a clear.
    if (!now && shown_ && time - last_ < kRedrawEvery)
        return;
    last_ = time;
    shown_ = true;
    std::size_t columns = std::max(terminal_columns(), kNarrowestTerminal);
    std::fprintf(stderr, "\r%s\033[K", text(columns).c_str());
    std::fflush(stderr);
}

void ProgressLine::clear()
{
    if (!shown_)
        return;
    // Back to the line's start, and erase to its end, so the next output begins on a clean line.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace fliexport
