// What a display is handed: a picture of any size with its own 256 colours of 8 bits and the
// shape of its pixels. Beside it what every display needs to know of the PC's screen, one of the
// pictures' producers: the size of the mode 13h picture, and the DAC's colours as a person sees them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// How a pixel is shaped on the screen: `across` pixels across are as long as `down` pixels down.
struct PixelShape {
    int across = 1;
    int down = 1;
    friend constexpr bool operator==(const PixelShape&, const PixelShape&) = default;
};

// A VGA monitor shows 320 x 200 at 4:3: six pixels across are as long as five down.
inline constexpr PixelShape kMode13hShape{6, 5};

// The largest picture a display is handed: 1 to 65,535 pixels a side, at most 2^26 pixels, as the
// decoder reads them (docs/limits.md).
inline constexpr int kLargestSide = 65535;
inline constexpr std::int64_t kLargestPixels = std::int64_t{1} << 26;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;         // width x height, rows from the top
    std::array<std::uint32_t, 256> colours{};  // 0xRRGGBB, 8 bits a component
    PixelShape shape;
};

// Whether a picture's size is one a display takes, and its indices fill it.
constexpr bool is_showable(const Picture& picture)
{
    return picture.width >= 1 && picture.height >= 1 && picture.width <= kLargestSide &&
           picture.height <= kLargestSide && std::int64_t{picture.width} * picture.height <= kLargestPixels &&
           picture.indices.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) &&
           picture.shape.across >= 1 && picture.shape.down >= 1;
}

// The stand-in PC's screen as a picture: 320 x 200, the DAC's colours widened, 4:3.
Picture picture_of(const Snapshot& snapshot);

}  // namespace display
