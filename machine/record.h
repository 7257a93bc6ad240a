// Field types for records that live in PC memory: little-endian, alignment 1, so a record's
// C++ layout is its byte layout.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "machine/far.h"

struct Le16 {
    std::uint8_t b[2];
    constexpr operator std::uint16_t() const { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
};

struct Le16s {
    std::uint8_t b[2];
    constexpr operator std::int16_t() const
    {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    }
};

struct Le32 {
    std::uint8_t b[4];
    constexpr operator std::uint32_t() const
    {
        return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
               (std::uint32_t{b[3]} << 24);
    }
};

static_assert(sizeof(Le16) == 2 && alignof(Le16) == 1);
static_assert(sizeof(Le16s) == 2 && alignof(Le16s) == 1);
static_assert(sizeof(Le32) == 4 && alignof(Le32) == 1);

template <class Record>
concept PcRecord = std::is_trivially_copyable_v<Record> && alignof(Record) == 1;
