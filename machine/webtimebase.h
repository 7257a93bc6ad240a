// The time base of a web page's worker: the browser's monotonic clock (performance.now()),
// offset at construction to the local time of day, and sleeps that hand the worker back to its
// event loop until the deadline, so that waiting costs the browser nothing.
#pragma once

#include <cstdint>

#include "machine/timebase.h"

namespace machine {

class WebTimeBase final : public TimeBase {
public:
    WebTimeBase();
    std::int64_t now() override;
    // The program's stack is unwound while it sleeps and rewound after (Asyncify), so the
    // worker's event loop runs meanwhile: nothing is spent spinning.
    void sleep_until(std::int64_t deadline) override;
    // The browser's time passes by itself, as the host's does: a sleep costs the worker a wake
    // and may end late, so the machine should sleep as seldom as it can.
    bool runs_on_its_own() const override { return true; }

private:
    std::int64_t offset_;  // local time of day minus the monotonic clock, at boot
};

}  // namespace machine
