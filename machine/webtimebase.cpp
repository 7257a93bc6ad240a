#include "machine/webtimebase.h"

#include <cmath>

#include <emscripten.h>

namespace machine {

namespace {

constexpr double kNanosPerMilli = 1e6;

// A browser's timers count whole milliseconds, and a timer started from a timer's callback is
// held back to at least 4 ms once such timers nest five deep. Every wake of the program is a
// timer's callback, so each sleep would end 4 ms late; the wake is passed on through a message
// instead, whose task starts the nesting anew. One channel serves every sleep: a new one each
// time costs the worker about half as much again. A sleep shorter than a millisecond still
// waits a whole one: a timer of 0 ms would come straight back, which is spinning through the
// event loop rather than sleeping.
// The body is JavaScript, which the C++ formatter would break.
// clang-format off
EM_ASYNC_JS(void, sleep_in_event_loop, (double millis), {
    if (!Module["vumoWake"]) {
        const channel = new MessageChannel();
        const wake = { port: channel.port2, resolve: null };
        channel.port1.onmessage = () => wake.resolve();
        Module["vumoWake"] = wake;
    }
    const wake = Module["vumoWake"];
    await new Promise(resolve => {
        wake.resolve = resolve;
        setTimeout(() => wake.port.postMessage(null), Math.ceil(millis));
    });
    // clang-format on
});

std::int64_t monotonic_nanos() { return std::llround(emscripten_get_now() * kNanosPerMilli); }

}  // namespace

WebTimeBase::WebTimeBase() : offset_(local_time_of_day() - monotonic_nanos()) {}

std::int64_t WebTimeBase::now() { return monotonic_nanos() + offset_; }

void WebTimeBase::sleep_until(std::int64_t deadline)
{
    // The clock a page reads is coarsened (to 0.1 ms in Chromium), so a timer may seem to end a
    // little early: it is then waited for again.
    for (std::int64_t left = deadline - now(); left > 0; left = deadline - now())
        sleep_in_event_loop(static_cast<double>(left) / kNanosPerMilli);
}

}  // namespace machine
