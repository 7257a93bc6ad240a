/*
 * Works out the timer's count from the caller's cycle total instead of stepping a counter, so
 * nothing runs between port accesses. A control word sets the access mode and restarts both byte
 * sequences, and later counter writes and reads follow that mode. A latched count stands in for
 * the live one until its last byte is read.
 */
#include "machine/pit.h"

namespace machine {

namespace {
constexpr int kAccessLow = 1, kAccessHigh = 2;  // 0: a latch command, 3: low then high
}

void Pit::write_control(std::uint8_t value, std::uint64_t cycles)
{
    if ((value >> 6) != 0)
        return;  // channels 1 and 2 drive nothing the program uses
    if (is_latch_command(value)) {
        // A second latch before the first has been read keeps the first count, as on the chip.
        if (!latched_)
            latched_ = count_at(cycles);
        // Returning here leaves the access mode and a half-finished byte pair undisturbed.
        return;
    }
    access_ = (value >> 4) & 3;
    mode_ = (value >> 1) & 7;
    high_byte_next_write_ = false;
    high_byte_next_read_ = false;
    latched_.reset();
}

void Pit::write_counter(std::uint8_t value)
{
    // Keeps reload_ within 1 to 65,536, since count_at divides by it.
    auto load = [this](std::uint32_t raw) { reload_ = raw == 0 ? 65536 : raw; };
    switch (access_) {
    case kAccessLow: load(value); break;
    case kAccessHigh: load(std::uint32_t{value} << 8); break;
    default:
        if (!high_byte_next_write_) {
            pending_low_ = value;
            high_byte_next_write_ = true;
        } else {
            load(pending_low_ | (std::uint32_t{value} << 8));
            high_byte_next_write_ = false;
        }
    }
}

std::uint8_t Pit::read_counter(std::uint64_t cycles)
{
    std::uint16_t count = latched_ ? *latched_ : count_at(cycles);
    return byte_for_read(count);
}

std::uint8_t Pit::byte_for_read(std::uint16_t count)
{
    auto low = static_cast<std::uint8_t>(count & 0xFF);
    auto high = static_cast<std::uint8_t>(count >> 8);
    switch (access_) {
    case kAccessLow: latched_.reset(); return low;
    case kAccessHigh: latched_.reset(); return high;
    default:
        if (!high_byte_next_read_) {
            high_byte_next_read_ = true;
            return low;
        }
        high_byte_next_read_ = false;
        // Held until now so that both bytes come from the same count.
        latched_.reset();
        return high;
    }
}

std::uint16_t Pit::count_at(std::uint64_t cycles) const
{
    // With a reload of 1000, cycle 0 gives 1000 and cycle 999 gives 1.
    std::uint64_t remaining = reload_ - cycles % reload_;
    return static_cast<std::uint16_t>(remaining & 0xFFFF);
}

}  // namespace machine
