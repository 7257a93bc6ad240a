/*
 * Gathers the distinct colours that the frames show and maps each frame's indices onto a GIF
 * table. survey() runs over the frames first, then settle() fixes the global table and its width,
 * on which table_for() relies. A colour's position in colours_ is its index for good, and
 * index_of_ is the same list turned round for lookup. Once too_many_ is set it stays set, and
 * table_for() gives frames their own colours.
 */
#include "tools/fliexport/gifpalette.h"

#include <cstring>

namespace fliexport {

namespace {

// Never less than 1, even for no colours: 2 colours give 1 bit, 3 give 2 and 200 give 8.
int bits_for(std::size_t colours)
{
    int bits = 1;
    while ((std::size_t{1} << bits) < colours)
        ++bits;
    return bits;
}

}  // namespace

std::uint32_t GifPalette::rgb_at(const Colours& colours, std::size_t index)
{
    const std::uint8_t* c = &colours[3 * index];
    return std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
}

void GifPalette::add_colour(std::uint32_t rgb)
{
    if (too_many_ || index_of_.count(rgb) != 0)
        return;
    // With a key, one of the 256 indices is held back for transparency. The limit also keeps the
    // index stored below within a byte.
    if (colours_.size() == (key_ >= 0 ? 255u : 256u)) {
        too_many_ = true;
        return;
    }
    index_of_.emplace(rgb, static_cast<std::uint8_t>(colours_.size()));
    colours_.push_back(rgb);
}

void GifPalette::survey(const FrameChange& change)
{
    if (too_many_)
        return;
    // Colours are only ever added: a pixel outside the change keeps an index, and a colour,
    // already counted; new colours come with a change of the whole picture.
    if (change.colours) {
        colours_now_ = *change.colours;
        // An index may now stand for another colour, so what was counted under the old colours no
        // longer holds.
        counted_ = {};
    }
    std::array<std::uint8_t, 256> seen{};
    for (std::uint8_t p : change.pixels)
        seen[p] = 1;
    if (key_ >= 0)
        seen[static_cast<std::size_t>(key_)] = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        if (seen[i] && !counted_[i]) {
            add_colour(rgb_at(colours_now_, i));
            counted_[i] = true;
        }
    }
}

void GifPalette::settle(const Colours& first)
{
    first_colours_ = first;
    if (too_many_ || colours_.empty()) {
        // No colours at all is treated like too many, so that table_for() takes the own_table()
        // path.
        too_many_ = true;
        index_of_.clear();
        colours_.clear();
        bits_ = 8;
        table_.assign(first.begin(), first.end());
        return;
    }
    // A table has a power of two colours, 2 at least; one is not made twice as wide to have an
    // index left for transparency, since then every code of the file would grow by a bit.
    bits_ = bits_for(colours_.size() + (key_ >= 0 ? 1 : 0));
    table_.assign(3 * (std::size_t{1} << bits_), 0);
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        table_[3 * i] = static_cast<std::uint8_t>(colours_[i] >> 16);
        table_[3 * i + 1] = static_cast<std::uint8_t>(colours_[i] >> 8);
        table_[3 * i + 2] = static_cast<std::uint8_t>(colours_[i]);
    }
}

std::shared_ptr<const GifTable> GifPalette::table_for(const Colours& colours) const
{
    if (too_many_)
        return own_table(colours);
    auto table = std::make_shared<GifTable>();
    for (std::size_t i = 0; i < 256; ++i) {
        auto found = index_of_.find(rgb_at(colours, i));
        // The key counts as known even when its colour has no place; its entry in `index` then
        // stays 0.
        table->known[i] = found != index_of_.end() || static_cast<int>(i) == key_;
        if (found != index_of_.end())
            table->index[i] = found->second;
    }
    for (std::size_t i = 0; i < colours_.size(); ++i)
        table->rgb[i] = colours_[i];
    table->bits = bits_;
    return table;
}

std::shared_ptr<const GifTable> GifPalette::table_so_far(const Colours& colours) const
{
    auto table = std::make_shared<GifTable>();
    for (std::size_t i = 0; i < 256; ++i) {
        auto found = index_of_.find(rgb_at(colours, i));
        table->known[i] = found != index_of_.end() || static_cast<int>(i) == key_;
        if (found != index_of_.end())
            table->index[i] = found->second;
    }
    for (std::size_t i = 0; i < colours_.size(); ++i)
        table->rgb[i] = colours_[i];
    table->bits = bits_for(colours_.size() + (key_ >= 0 ? 1 : 0));
    return table;
}

std::shared_ptr<const GifTable> GifPalette::own_table(const Colours& colours) const
{
    auto table = std::make_shared<GifTable>();
    for (std::size_t i = 0; i < 256; ++i) {
        table->index[i] = static_cast<std::uint8_t>(i);
        table->rgb[i] = rgb_at(colours, i);
        table->known[i] = true;
    }
    table->bits = 8;
    // The global table serves only when it is the first frame's colours, index for index, and
    // these are the same; one built by survey() is in the order colours were first seen.
    table->local = colours != first_colours_ || !too_many_;
    return table;
}

}  // namespace fliexport
