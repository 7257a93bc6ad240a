// How the writer lays its numbers down: little-endian fields of 1, 2 and 4 bytes, each checked to
// fit (a value that does not is the caller's fault, not something to cut short silently).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace writer::fieldbytes {

template <class To, class From>
To checked(From value)
{
    if (!std::in_range<To>(value))
        throw std::out_of_range("writer: value does not fit its field");
    return static_cast<To>(value);
}

inline std::size_t at(int index) { return static_cast<std::size_t>(index); }

inline void put_u8(std::vector<std::uint8_t>& out, int value) { out.push_back(checked<std::uint8_t>(value)); }

inline void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace writer::fieldbytes
