// The progress bar of a batch on standard error, only when standard error is a terminal: how
// many files and frames are done and about how long the rest will take, redrawn in place a few
// times a second and cleared at the end, so that nothing of it stays on the screen. Workers
// report from any thread; the thread that prints draws it, clearing it first for every line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fliexport {

class ProgressLine {
public:
    // `files` in the batch; `terminal` whether standard error is one.
    ProgressLine(std::size_t files, bool terminal);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // From any thread: file `file` holds `frames` frames, of which `done` are converted; then
    // it is finished, whether it was converted or failed.
    void started(std::size_t file, std::int64_t frames);
    void frames_done(std::size_t file, std::int64_t done);
    void finished(std::size_t file);

    // From the printing thread only: draws the bar when it is due, or at once when `now`.
    void redraw(bool now = false);
    void clear();

    // The text of the bar for a terminal `columns` wide, for tests.
    std::string text(std::size_t columns) const;

private:
    using Clock = std::chrono::steady_clock;

    double fraction_done() const;

    std::size_t files_;
    bool terminal_;
    bool shown_ = false;
    std::unique_ptr<std::atomic<std::int64_t>[]> frames_, done_;
    std::atomic<std::size_t> files_done_{0};
    Clock::time_point started_ = Clock::now();
    Clock::time_point last_ = started_;
};

}  // namespace fliexport
