// The playback loop and its frame timing.
#include "fli/fliuntil.h"

#include "fli/errval.h"
#include "fli/flinext.h"
#include "fli/flirecs.h"
#include "fli/openfli.h"
#include "format/units.h"
#include "pc/clock.h"
#include "pc/dosfile.h"

namespace {

// Readings taken at the very end of a tick fall back by up to this much; a larger fall is midnight.
constexpr std::int32_t kLargestDip = 255;

// Whether `delay` has passed since `last`. Across midnight the clock starts again from 0, so
// the day's length is added back; a dip at a tick boundary only makes the wait a little longer.
bool delay_passed(std::int32_t now, std::int32_t last, std::int32_t delay)
{
    std::int32_t elapsed = now - last;
    if (elapsed < -kLargestDip)
        elapsed += format::kClockUnitsPerDay;
    return elapsed >= delay;
}

std::int16_t next_count(std::int16_t count)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(count) + 1u);
}

// Waits for the frame's release time, asking `until` at every reading. Returns false to stop.
bool await_release(Untilfunc until, std::int16_t frame, std::int16_t frame_count, std::int16_t loop, std::int32_t& last,
                   std::int32_t delay)
{
    for (;;) {
        if (!until(frame, frame_count, loop))
            return false;
        std::int32_t now = zo_getclock();
        if (delay_passed(now, last, delay)) {
            last = now;
            return true;
        }
    }
}

}  // namespace

Errval fli_until(Far name, std::int16_t speed, Untilfunc until)
{
    zo_goclock();
    StackRecord header(sizeof(Flihead));
    Errval opened = fli_open(name, header.at());
    if (opened < 0)
        return opened;
    Dfile f = opened;
    auto head = far_load<Flihead>(header.at());
    std::int16_t frame_count = head.frame_count;
    std::int16_t frame = 0;
    std::int16_t loop = 0;

    Errval result = ERR_NONE;
    if (until(frame, frame_count, loop) && (result = fli_next_frame(f)) >= 0) {
        std::int32_t second_frame = dos_tell(f);
        std::int32_t last = zo_getclock();
        // The header's speed is unsigned and the product is kept whole, so slow files stay slow.
        std::int32_t delay =
            (speed < 0 ? std::int32_t{head.speed} : std::int32_t{speed}) * format::kClockUnitsPerSpeedUnit;
        // A file without frames would loop through empty passes for ever: one pass ends it.
        bool playing = frame_count > 0;
        do {
            dos_seek(f, second_frame, DOS_SEEK_START);
            for (std::int16_t index = 0; playing && index < frame_count; ++index) {
                frame = next_count(frame);
                if (!await_release(until, frame, frame_count, loop, last, delay))
                    playing = false;
                else if ((result = fli_next_frame(f)) < 0)
                    playing = false;
            }
            loop = next_count(loop);
        } while (playing);
    }
    dos_close(f);
    return result;
}
