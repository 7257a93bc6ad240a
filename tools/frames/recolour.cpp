/*
 * Turns frames into indexed pictures with 256-entry palettes. The constructor works out which
 * entries pixels may take, and that set bounds both the choice of colours and the search for the
 * nearest one. For one palette over the whole animation, learn() first gathers the colours and the
 * first colour() makes the palette from them; otherwise colour() uses the fixed palette, passes an
 * indexed frame through or chooses a palette for that frame. The last result is kept because the
 * next palette and dithering build on it, so frames must come in order.
 */
#include "tools/frames/recolour.h"

#include <algorithm>
#include <stdexcept>

namespace frames {

namespace {

// Red is in bits 16 to 23: 0xFF8000 put at index 2 writes 255, 128, 0 to bytes 6, 7 and 8.
void put(writer::Palette& palette, std::size_t index, Rgb colour)
{
    palette[3 * index] = static_cast<std::uint8_t>(colour >> 16);
    palette[3 * index + 1] = static_cast<std::uint8_t>(colour >> 8);
    palette[3 * index + 2] = static_cast<std::uint8_t>(colour);
}

Rgb entry(const writer::Palette& palette, std::size_t index)
{
    return rgb(palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]);
}

}  // namespace

Recolour::Recolour(ColourSettings settings) : settings_(std::move(settings))
{
    allowed_.fill(true);
    // at() throws for an index outside the table, a negative one included, since the cast makes it
    // huge.
    for (int index : settings_.reserved)
        allowed_.at(static_cast<std::size_t>(index)) = false;
    if (settings_.transparent)
        allowed_[*settings_.transparent] = false;
    // A fixed palette of 16 colours closes entries 16 to 255.
    if (settings_.fixed)
        for (std::size_t i = static_cast<std::size_t>(settings_.fixed->colours); i < allowed_.size(); ++i)
            allowed_[i] = false;
    // At least one entry must be free, or the free_entries_ - 1 in palette_of would wrap round.
    free_entries_ = static_cast<std::size_t>(std::count(allowed_.begin(), allowed_.end(), true));
    if (free_entries_ == 0)
        throw std::invalid_argument("no index is left for the pictures' colours");
}

std::vector<std::uint8_t> Recolour::opaque_or_marked(const Frame& frame, bool& any_transparent) const
{
    std::vector<std::uint8_t> rgba = rgba_of(frame);
    any_transparent = false;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // Alpha 128 passes as opaque, 127 does not.
        if (rgba[i + 3] >= 128)
            continue;
        any_transparent = true;
        if (settings_.transparent)
            continue;  // map_pixels gives it the transparent index
        rgba[i] = static_cast<std::uint8_t>(settings_.background >> 16);
        rgba[i + 1] = static_cast<std::uint8_t>(settings_.background >> 8);
        rgba[i + 2] = static_cast<std::uint8_t>(settings_.background);
        rgba[i + 3] = 255;
    }
    return rgba;
}

void Recolour::learn(const Frame& frame)
{
    bool any_transparent = false;
    all_.add(opaque_or_marked(frame, any_transparent));
    // Set once a single learned frame has a transparent pixel; it does not mean that all are.
    all_transparent_ = all_transparent_ || any_transparent;
}

// The colours chosen go to the free entries; one that the frame before had in an entry stays in
// it, and an entry left over keeps the frame before's colour, so that a palette changes only
// where the colours do (each change costs bytes in the file).
writer::Palette Recolour::palette_of(const std::vector<ColourCount>& colours, bool any_transparent) const
{
    std::vector<Rgb> chosen;
    const bool background_held = any_transparent && !settings_.transparent;
    if (background_held) {
        std::vector<ColourCount> others;
        // The background gets an entry of its own, exact, so it is left out here lest it take two.
        for (const ColourCount& c : colours)
            if (c.colour != settings_.background)
                others.push_back(c);
        chosen = choose_palette(others, free_entries_ - 1);
        chosen.push_back(settings_.background);
    } else {
        chosen = choose_palette(colours, free_entries_);
    }

    writer::Palette palette = last_.palette.empty() ? writer::Palette(writer::kPaletteBytes, 0) : last_.palette;
    for (int index : settings_.reserved)
        put(palette, static_cast<std::size_t>(index), 0);
    if (settings_.transparent)
        put(palette, *settings_.transparent, settings_.background);
    std::array<bool, 256> taken{};
    std::vector<Rgb> placed_elsewhere;
    if (!last_.palette.empty()) {
        // A colour found in the old palette claims that same entry; taken stops two chosen colours
        // from sharing one. Only the unplaced go on to the loop below, which fills the lowest free
        // entries.
        std::vector<Rgb> unplaced;
        for (Rgb colour : chosen) {
            bool kept = false;
            for (std::size_t i = 0; i < 256 && !kept; ++i)
                if (allowed_[i] && !taken[i] && entry(last_.palette, i) == colour)
                    kept = taken[i] = true;
            if (!kept)
                unplaced.push_back(colour);
        }
        chosen = std::move(unplaced);
    }
    std::size_t next = 0;
    for (Rgb colour : chosen) {
        while (next < taken.size() && (!allowed_[next] || taken[next]))
            ++next;
        if (next == taken.size())
            break;  // never: no more colours are chosen than there are free entries
        put(palette, next, colour);
        taken[next] = true;
    }
    return palette;
}

Coloured Recolour::map(std::vector<std::uint8_t> rgba, writer::PictureSize size, writer::Palette palette)
{
    NearestColour nearest(palette, allowed_);
    std::optional<StillPixels> still;
    // Indices of the frame before mean the same colours only under an equal palette.
    if (settings_.dither != Dither::kNone && last_.palette == palette && last_rgba_.size() == rgba.size())
        still = StillPixels{last_rgba_, last_.picture};
    writer::Picture picture =
        map_pixels(rgba, size, nearest, settings_.transparent.value_or(0), settings_.dither, still);
    // Replaced only now, since map_pixels has just been given the old values to compare with.
    last_rgba_ = std::move(rgba);
    last_ = {std::move(picture), std::move(palette)};
    return last_;
}

Coloured Recolour::colour(const Frame& frame)
{
    const bool plain = settings_.reserved.empty() && !settings_.transparent && !settings_.fixed;
    if (settings_.mode == ColourMode::kAuto && frame.indexed() && plain) {
        // No r, g, b, a is kept for a frame passed through; the empty buffer makes map() treat the
        // next frame as having no still pixels, while its palette still builds on this one.
        last_rgba_.clear();
        last_ = {frame.picture, frame.palette};
        return last_;
    }
    bool any_transparent = false;
    std::vector<std::uint8_t> rgba = opaque_or_marked(frame, any_transparent);
    if (settings_.fixed)
        return map(std::move(rgba), frame.size, settings_.fixed->palette);
    if (settings_.mode == ColourMode::kGlobal) {
        // Made once and then reused, so whatever learn() adds after the first call has no effect.
        if (!global_)
            global_ = palette_of(all_.colours(), all_transparent_);
        return map(std::move(rgba), frame.size, *global_);
    }
    Histogram own;
    own.add(rgba);
    return map(std::move(rgba), frame.size, palette_of(own.colours(), any_transparent));
}

}  // namespace frames
