// The colour facts: a VGA colour register keeps the low 6 bits of each component it is given, and
// a display shows a 6-bit component v as the 8-bit (v << 2) | (v >> 4), so that 0 stays 0 and 63
// becomes 255.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/colorpackets.h"

namespace format {

// 256 colours of red, green and blue.
using Colours = std::array<std::uint8_t, kColourBytes>;

constexpr std::uint8_t dac_component(std::uint8_t v) { return static_cast<std::uint8_t>(v & 0x3F); }

constexpr std::uint8_t expand_component(std::uint8_t v)
{
    return static_cast<std::uint8_t>((dac_component(v) << 2) | (dac_component(v) >> 4));
}

// Every component of a 6-bit table to 8 bits.
constexpr Colours expand_colours(const Colours& six_bit)
{
    Colours out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = expand_component(six_bit[i]);
    return out;
}

// The colours the VGA BIOS loads when it sets mode 13h, 6 bits a component: what a picture shows
// before a file's first colour chunk.
Colours power_on_colours();

// The colour map that the player starts with, 6 bits a component, as loading the program puts it
// in its data: what a file's colour map holds where its colour chunks have not written.
Colours starting_colour_map();

}  // namespace format
