// Channel 0 of the 8253/8254 programmable interval timer, clocked at 1,193,182 Hz.
//
//   port 43h  control word: bits 7-6 channel (only 00, channel 0, is wired up here),
//             bits 5-4 access (00 latch the count, 01 low byte, 10 high byte, 11 low then high),
//             bits 3-1 mode, bit 0 BCD
//   port 40h  channel 0: writes load the reload value, reads give the latched or the live count
//
// The counter falls once per input cycle from the reload value (0 means 65,536) to 1, in step
// with the BIOS tick, which comes every 65,536 cycles.
#pragma once

#include <cstdint>
#include <optional>

namespace machine {

class Pit {
public:
    // `cycles` is the time of the write or the read; it counts only where the count is taken
    // then (a latch command while no count is held, a read of the live count), as the two
    // questions below tell, so that the caller need look at its clock only then.
    void write_control(std::uint8_t value, std::uint64_t cycles);
    void write_counter(std::uint8_t value);
    std::uint8_t read_counter(std::uint64_t cycles);

    bool latches_count(std::uint8_t control) const { return is_latch_command(control) && !latched_; }
    bool reads_live_count() const { return !latched_; }

    // The count as a read would see it: 0000h stands for 65,536.
    std::uint16_t count_at(std::uint64_t cycles) const;
    int mode() const { return mode_; }
    std::uint32_t reload() const { return reload_; }

private:
    static bool is_latch_command(std::uint8_t control) { return (control >> 6) == 0 && ((control >> 4) & 3) == 0; }
    std::uint8_t byte_for_read(std::uint16_t count);

    int mode_ = 3;  // the BIOS leaves channel 0 in square-wave mode
    int access_ = 3;
    std::uint32_t reload_ = 65536;
    bool high_byte_next_write_ = false;
    bool high_byte_next_read_ = false;
    std::uint8_t pending_low_ = 0;
    std::optional<std::uint16_t> latched_;
};

}  // namespace machine
