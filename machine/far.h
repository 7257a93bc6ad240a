// A real-mode far pointer: segment and offset, kept apart from plain integers and linear addresses.
#pragma once

#include <cstdint>

class Far {
public:
    constexpr Far() = default;
    constexpr Far(std::uint16_t segment, std::uint16_t offset) : seg_(segment), off_(offset) {}

    // The 32-bit form has the offset in the low word and the segment in the high word.
    static constexpr Far from_long(std::uint32_t value)
    {
        return Far(static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value & 0xFFFFu));
    }
    constexpr std::uint32_t to_long() const { return (std::uint32_t{seg_} << 16) | off_; }

    constexpr std::uint16_t seg() const { return seg_; }
    constexpr std::uint16_t off() const { return off_; }

    // The byte this pointer names; addresses past 1 MiB wrap, as on an 8086.
    constexpr std::uint32_t linear() const { return ((std::uint32_t{seg_} << 4) + off_) & 0xFFFFFu; }

    constexpr bool is_null() const { return seg_ == 0 && off_ == 0; }

    // Moves only the offset, so the pointer stays inside its 64 KiB segment.
    constexpr Far operator+(unsigned bytes) const
    {
        return Far(seg_, static_cast<std::uint16_t>((off_ + bytes) & 0xFFFFu));
    }

    friend constexpr bool operator==(Far, Far) = default;

private:
    std::uint16_t seg_ = 0;
    std::uint16_t off_ = 0;
};
