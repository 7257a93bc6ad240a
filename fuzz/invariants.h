// What every fuzz target checks after each step: the machine's memory outside the places a call
// may write is as it was, and the heap holds nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "machine/memory.h"

namespace fuzzing {

struct Region {
    std::uint32_t start, end;  // linear, end excluded
};

inline void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Takes a copy of memory so that later checks can compare everything outside `allowed`.
class MemoryGuard {
public:
    MemoryGuard(const machine::Memory& memory, std::vector<Region> allowed)
        : memory_(memory), allowed_(std::move(allowed)), before_(memory.all().begin(), memory.all().end())
    {
    }

    void check() const
    {
        auto now = memory_.all();
        std::uint32_t at = 0;
        for (const Region& r : allowed_) {
            compare(now, at, r.start);
            at = r.end;
        }
        compare(now, at, machine::kMemorySize);
    }

private:
    void compare(std::span<const std::uint8_t> now, std::uint32_t from, std::uint32_t to) const
    {
        if (from >= to || std::memcmp(now.data() + from, before_.data() + from, to - from) == 0)
            return;
        for (std::uint32_t i = from; i < to; ++i)
            if (now[i] != before_[i])
                std::fprintf(stderr, "byte %05X changed\n", i);
        fail("a write outside the places the call names");
    }

    const machine::Memory& memory_;
    std::vector<Region> allowed_;  // sorted, not overlapping
    std::vector<std::uint8_t> before_;
};

// The map keeps a colour's components as the file gives them, while the DAC keeps only their
// low 6 bits; they agree when every component of the map, cut to 6 bits, is the DAC's.
inline void check_colours_agree(const machine::Memory& memory, const machine::Palette& dac, Far map)
{
    std::uint8_t bytes[768];
    memory.read(map, bytes);
    for (std::size_t i = 0; i < 768; ++i)
        if ((bytes[i] & 0x3F) != dac[i])
            fail("the DAC and the colour map disagree");
}

inline constexpr Region kPicture{machine::kVideoStart, machine::kVideoStart + machine::kPictureSize};
inline constexpr Region kColourMap{machine::kProgramData.linear(), machine::kProgramData.linear() + 768};

}  // namespace fuzzing
