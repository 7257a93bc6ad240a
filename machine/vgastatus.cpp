/*
 * Derives the retrace state from the time alone, with no stored state, so equal times give equal
 * answers. All three queries share the same exact integer arithmetic, which keeps polling and
 * waiting in agreement.
 */
#include "machine/vgastatus.h"

namespace machine {

namespace {

// The refresh runs at 70.086 Hz: refresh k starts at k * 10^12 / 70086 ns.
constexpr __int128 kRateMilliHz = 70086;
constexpr __int128 kPicoPerSecond = 1'000'000'000'000;
constexpr __int128 kLinesPerRefresh = 449;
constexpr __int128 kRetraceLines = 2;

// Expects a non-negative a and a positive b. Rounding down could name a nanosecond still in the
// old phase.
__int128 ceil_div(__int128 a, __int128 b) { return (a + b - 1) / b; }

struct Position {
    __int128 refresh;
    bool retrace;
};

Position position_at(std::int64_t nanos)
{
    __int128 scaled = __int128{nanos} * kRateMilliHz;  // in units of 10^-12 refreshes
    __int128 refresh = scaled / kPicoPerSecond;
    __int128 within = scaled % kPicoPerSecond;
    // Cross-multiplied form of within / 10^12 < 2 / 449, which avoids rounding.
    return {refresh, within * kLinesPerRefresh < kRetraceLines * kPicoPerSecond};
}

}  // namespace

std::int64_t status_phase(std::int64_t nanos)
{
    Position p = position_at(nanos);
    return static_cast<std::int64_t>(p.refresh * 2 + (p.retrace ? 0 : 1));
}

bool in_retrace(std::int64_t nanos) { return position_at(nanos).retrace; }

std::int64_t next_status_change(std::int64_t nanos)
{
    Position p = position_at(nanos);
    if (p.retrace) {
        // A day into the clock this product is about 2.7 * 10^21, too large for 64 bits. For
        // refresh 0 the result is 63,556 ns.
        __int128 end = p.refresh * kLinesPerRefresh * kPicoPerSecond + kRetraceLines * kPicoPerSecond;
        return static_cast<std::int64_t>(ceil_div(end, kLinesPerRefresh * kRateMilliHz));
    }
    return static_cast<std::int64_t>(ceil_div((p.refresh + 1) * kPicoPerSecond, kRateMilliHz));
}

}  // namespace machine
