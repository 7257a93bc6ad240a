// Colour reduction: a histogram of the colours of one or many frames, a palette of at most so
// many colours chosen from it, and pixels mapped to the nearest colour of a palette, with or
// without dithering.
//
// The palette is chosen by variance-based median cut (each step splits the box of colours whose
// squared error is largest, along its widest channel, where the two halves' error is least) and
// then refined by a few passes of k-means (each colour to its nearest entry, each entry to the
// mean of its colours). Where the colours fit, every one of them is an entry of its own, so a
// picture of at most that many colours comes through exactly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tools/writer/fli_writer.h"

namespace frames {

using Rgb = std::uint32_t;  // 0xRRGGBB

constexpr Rgb rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (Rgb{r} << 16) | (Rgb{g} << 8) | Rgb{b};
}

struct ColourCount {
    Rgb colour = 0;
    std::uint64_t count = 0;
};

// How many pixels have each colour, in the order of the colours' values. Pixels less than half
// opaque are left out: they are not drawn in the colour they carry.
class Histogram {
public:
    void add(std::span<const std::uint8_t> rgba);
    void add(Rgb colour, std::uint64_t count);
    const std::vector<ColourCount>& colours() const { return colours_; }

private:
    std::vector<ColourCount> colours_;
};

// At most `wanted` colours for the histogram's pixels: all of them, in the order of their values,
// where they fit.
std::vector<Rgb> choose_palette(const std::vector<ColourCount>& colours, std::size_t wanted);

template <class Value>
class RedOrdered;

// Which of the 256 entries a mapping may use.
using Allowed = std::array<bool, 256>;

// The nearest allowed entry of a palette (768 bytes of 8-bit r, g, b) to any colour, in plain
// squared distance; ties go to the lower index. Answers are kept, since pictures repeat colours.
class NearestColour {
public:
    NearestColour(const writer::Palette& palette, const Allowed& allowed);
    ~NearestColour();
    NearestColour(NearestColour&&) noexcept;
    std::uint8_t operator()(Rgb colour);
    // The palette's colour at `index`.
    std::array<std::uint8_t, 3> entry(std::uint8_t index) const
    {
        std::size_t at = 3 * std::size_t{index};
        return {palette_[at], palette_[at + 1], palette_[at + 2]};
    }

private:
    writer::Palette palette_;
    std::unique_ptr<RedOrdered<int>> entries_;
    std::vector<std::pair<Rgb, std::uint8_t>> cache_;  // open addressing, kCacheSize slots
    std::vector<bool> cached_;
};

enum class Dither { kNone, kFloydSteinberg };

// What the frame before left on the screen, for pixels that have not changed since it.
struct StillPixels {
    std::span<const std::uint8_t> rgba;  // the frame before's colours
    std::span<const std::uint8_t> picture;  // the indices it was written with
};

// A frame's pixels (r, g, b, a) as indices into `palette`. A pixel less than half opaque becomes
// `transparent`. With dithering, the error of each pixel spreads to its neighbours that changed;
// a pixel unchanged since `still` keeps its index there, so that still areas stay still.
writer::Picture map_pixels(std::span<const std::uint8_t> rgba, writer::PictureSize size, NearestColour& nearest,
                           std::uint8_t transparent, Dither dither, std::optional<StillPixels> still);

// Peak signal-to-noise ratio in dB of a picture's colours against a true-colour source, over its
// r, g and b: 10 log10(255^2 / mean squared error); infinite where they are equal.
double psnr(std::span<const std::uint8_t> source_rgba, std::span<const std::uint8_t> picture,
            const writer::Palette& palette);

}  // namespace frames
