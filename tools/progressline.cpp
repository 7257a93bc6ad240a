#include "progressline.h"

#include <cstdio>

#include <unistd.h>

namespace fliexport {

namespace {

// Quiet for exports that end about as soon as they start; then a few redraws a second, which a
// terminal takes without slowing the export.
constexpr auto kQuietFor = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

ProgressLine::ProgressLine(std::int64_t total) : total_(total), terminal_(::isatty(STDERR_FILENO) == 1) {}

void ProgressLine::update(std::int64_t done)
{
    if (!terminal_)
        return;
    Clock::time_point now = Clock::now();
    if (now - started_ < kQuietFor || (shown_ && now - last_ < kRedrawEvery))
        return;
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\rvumo-fliexport: frame %lld of %lld (%lld%%)", static_cast<long long>(done),
                 static_cast<long long>(total_), static_cast<long long>(total_ > 0 ? done * 100 / total_ : 100));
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
