// The units of time. The PC's interval timer counts at 1,193,182 Hz; a BIOS tick is 65,536 of its
// cycles, and the player's clock counts 1/256 of a tick, so one clock unit is 256/1,193,182 s
// (about 214.55 us). A FLI file's speed counts units of 65 clock units (about 13.95 ms). The
// BIOS's time of day counts 1,573,040 ticks from midnight to midnight.
#pragma once

#include <cstdint>

namespace format {

inline constexpr std::int64_t kTimerHz = 1'193'182;
inline constexpr std::int64_t kTimerCyclesPerTick = 65'536;
inline constexpr std::int64_t kClockUnitsPerTick = 256;
inline constexpr std::int32_t kClockUnitsPerSpeedUnit = 65;
inline constexpr std::int64_t kTicksPerDay = 1'573'040;

inline constexpr std::int64_t kTimerCyclesPerClockUnit = kTimerCyclesPerTick / kClockUnitsPerTick;
inline constexpr std::int64_t kTimerCyclesPerSpeedUnit = kTimerCyclesPerClockUnit * kClockUnitsPerSpeedUnit;
inline constexpr std::int64_t kTimerCyclesPerDay = kTicksPerDay * kTimerCyclesPerTick;
// The frame clock's reading at midnight, where it starts again from 0; it fits a 32-bit count.
inline constexpr std::int32_t kClockUnitsPerDay = static_cast<std::int32_t>(kTicksPerDay * kClockUnitsPerTick);
static_assert(kTimerCyclesPerClockUnit == 256 && kTimerCyclesPerSpeedUnit == 16'640);

// A unit of time as an exact fraction of a second: numerator / denominator seconds.
struct TimeUnit {
    std::int64_t numerator = 1;
    std::int64_t denominator = 1;

    constexpr double seconds(std::int64_t count) const
    {
        return static_cast<double>(count) * (static_cast<double>(numerator) / static_cast<double>(denominator));
    }
    friend constexpr bool operator==(const TimeUnit&, const TimeUnit&) = default;
};

// The player's clock unit: 256 / 1,193,182 s.
inline constexpr TimeUnit kClockUnit{kTimerCyclesPerClockUnit, kTimerHz};

// The extended variant's unit: its speed counts milliseconds.
inline constexpr TimeUnit kMillisecond{1, 1000};

// The pause a FLI header's speed asks for, in clock units, kept whole in 32 bits as the playback
// loop computes it, so that slow files stay slow.
constexpr std::int32_t fli_pause_clock_units(std::uint16_t speed)
{
    return std::int32_t{speed} * kClockUnitsPerSpeedUnit;
}

}  // namespace format
