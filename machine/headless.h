// A monitor with no screen: it keeps what it was shown, for tests and tools.
#pragma once

#include <cstddef>
#include <deque>

#include "machine/monitor.h"

namespace machine {

class HeadlessMonitor final : public Monitor {
public:
    // `mode13h` is what the mode query answers; `keep` bounds how many snapshots are kept
    // (the oldest go first), so long runs do not grow without bound.
    explicit HeadlessMonitor(bool mode13h = true, std::size_t keep = 4096) : mode13h_(mode13h), keep_(keep) {}

    bool shows_mode13h() override { return mode13h_; }
    void show(const Snapshot& snapshot) override;

    const std::deque<Snapshot>& snapshots() const { return snapshots_; }
    std::size_t shown() const { return shown_; }

private:
    bool mode13h_;
    std::size_t keep_;
    std::size_t shown_ = 0;
    std::deque<Snapshot> snapshots_;
};

}  // namespace machine
