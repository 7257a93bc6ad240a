// What every display needs to know of the PC's screen: the size of the mode 13h picture, and
// the DAC's colours as a person sees them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/colour.h"
#include "machine/monitor.h"

namespace display {

// The displays work on what the machine hands its monitor.
using machine::Monitor;
using machine::Palette;
using machine::Snapshot;

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;
inline constexpr std::size_t kPictureSize = std::size_t{kPictureWidth} * kPictureHeight;
static_assert(kPictureSize == machine::kPictureSize, "a snapshot holds the whole picture");

// The picture as a VGA monitor shows it at its usual size: 4:3, three screen pixels a pixel
// across and 3.6 down.
inline constexpr int kShownWidth = 960;
inline constexpr int kShownHeight = 720;
static_assert(kShownWidth * 3 == kShownHeight * 4);

// A VGA's 6-bit component as 8 bits, so that 63 becomes 255 and 0 stays 0, and the steps
// between stay as even as 8 bits allow: the format's colour rule.
using format::expand_component;

// Colour `index` of the DAC as 0xRRGGBB.
constexpr std::uint32_t rgb_of(const Palette& dac, std::size_t index)
{
    return (std::uint32_t{expand_component(dac[3 * index])} << 16) |
           (std::uint32_t{expand_component(dac[3 * index + 1])} << 8) | expand_component(dac[3 * index + 2]);
}

// All 256 colours of the DAC as 0xRRGGBB, looked up once a frame rather than once a pixel.
constexpr std::array<std::uint32_t, 256> rgb_colours(const Palette& dac)
{
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = rgb_of(dac, i);
    return colours;
}

}  // namespace display
