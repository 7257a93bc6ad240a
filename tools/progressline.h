// A line on standard error that tells how far an export has come, for exports that take longer
// than a second, and only when standard error is a terminal; it is cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>

namespace fliexport {

class ProgressLine {
public:
    explicit ProgressLine(std::int64_t total);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void update(std::int64_t done);
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    std::int64_t total_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point started_ = Clock::now();
    Clock::time_point last_ = started_;
};

}  // namespace fliexport
