// Frames made into pictures of at most 256 colours for a FLIC file, by the colour rules the tool
// is given: which palette (the frame's own, one for the whole animation, or a fixed one), which
// indices stay unused, what becomes of transparent pixels and whether to dither.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/frames/colours.h"
#include "tools/frames/frame.h"
#include "tools/frames/palettefile.h"

namespace frames {

enum class ColourMode {
    kAuto,      // frames that fit in 256 colours keep them (indexed ones their indices too); others are reduced
    kGlobal,    // one palette for every frame, chosen from all of them
    kPerFrame,  // a palette for each frame from its own colours
};

struct ColourSettings {
    ColourMode mode = ColourMode::kAuto;
    std::optional<FixedPalette> fixed;
    std::vector<int> reserved;                // indices that no pixel takes
    std::optional<std::uint8_t> transparent;  // the index of pixels less than half opaque
    Rgb background = 0;                       // their colour otherwise, with an index of its own
    Dither dither = Dither::kNone;
};

struct Coloured {
    writer::Picture picture;
    writer::Palette palette;  // 768 bytes of 8-bit r, g, b
};

class Recolour {
public:
    explicit Recolour(ColourSettings settings);
    // Whether every frame must be seen by learn() before the first colour(): one palette for all.
    bool learns() const { return settings_.mode == ColourMode::kGlobal && !settings_.fixed; }
    void learn(const Frame& frame);
    // Frames in order, since a frame's still pixels and palette follow the frame before.
    Coloured colour(const Frame& frame);

private:
    std::vector<std::uint8_t> opaque_or_marked(const Frame& frame, bool& any_transparent) const;
    writer::Palette palette_of(const std::vector<ColourCount>& colours, bool any_transparent) const;
    Coloured map(std::vector<std::uint8_t> rgba, writer::PictureSize size, writer::Palette palette);

    ColourSettings settings_;
    Allowed allowed_{};
    std::size_t free_entries_ = 0;
    Histogram all_;
    bool all_transparent_ = false;
    std::optional<writer::Palette> global_;
    // What the frame before left: its colours, its indices and its palette.
    std::vector<std::uint8_t> last_rgba_;
    Coloured last_;
};

}  // namespace frames
