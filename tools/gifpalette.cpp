/*
 * Gathers the distinct colours that pixels use across the surveyed frames, then turns frames into
 * indices of one shared table. Every survey call comes before settle, which fixes the table and
 * its width, and picture reads what settle left. Past 256 colours, or with none surveyed, settle
 * drops the gathered colours and picture keeps each frame's own indices in an 8-bit table.
 */
#include "gifpalette.h"

#include <bitset>

namespace fliexport {

namespace {

std::bitset<256> indices_used(const vumo::Frame& frame)
{
    std::bitset<256> used;
    for (std::uint8_t p : frame.pixels)
        used.set(p);
    return used;
}

}  // namespace

std::uint32_t GifPalette::rgb_at(const vumo::Frame& frame, std::size_t index)
{
    const std::uint8_t* c = &frame.colours[3 * index];
    return std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
}

void GifPalette::survey(const vumo::Frame& frame)
{
    if (too_many_)
        return;
    // Palette entries that no pixel uses are skipped, so they take no place in the table.
    std::bitset<256> used = indices_used(frame);
    for (std::size_t i = 0; i < 256; ++i) {
        if (!used[i])
            continue;
        std::uint32_t rgb = rgb_at(frame, i);
        if (index_of_.count(rgb) != 0)
            continue;
        // Tested after the lookup, so a repeated colour never trips it, only a 257th distinct one.
        // Indices thus stay within 0 to 255 and fit their byte.
        if (colours_.size() == 256) {
            too_many_ = true;
            return;
        }
        index_of_.emplace(rgb, static_cast<std::uint8_t>(colours_.size()));
        colours_.push_back(rgb);
    }
}

void GifPalette::settle(const vumo::Frame& first)
{
    first_colours_ = first.colours;
    if (too_many_ || colours_.empty()) {
        too_many_ = true;
        index_of_.clear();
        colours_.clear();
        bits_ = 8;
        table_.assign(first.colours.begin(), first.colours.end());
        return;
    }
    // A table has a power of two colours, 2 at least. A colour left over is the index that
    // the frames leave transparent where they keep what the screen shows; a table is not made
    // twice as wide for it, since then every code of the file would grow by a bit.
    bits_ = 1;
    while ((std::size_t{1} << bits_) < colours_.size())
        ++bits_;
    // Five colours need 3 bits, so 8 places, and index 5 is spare; four colours fill 2 bits
    // exactly and leave -1.
    spare_ = colours_.size() < (std::size_t{1} << bits_) ? static_cast<int>(colours_.size()) : -1;
    table_.assign(3 * (std::size_t{1} << bits_), 0);
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        table_[3 * i] = static_cast<std::uint8_t>(colours_[i] >> 16);
        table_[3 * i + 1] = static_cast<std::uint8_t>(colours_[i] >> 8);
        table_[3 * i + 2] = static_cast<std::uint8_t>(colours_[i]);
    }
}

GifPicture GifPalette::picture(const vumo::Frame& frame) const
{
    GifPicture picture;
    picture.width = vumo::kWidth;
    picture.height = vumo::kHeight;
    std::array<std::uint8_t, 256> map{};
    bool mapped = !too_many_;
    if (mapped) {
        std::bitset<256> used = indices_used(frame);
        for (std::size_t i = 0; i < 256 && mapped; ++i) {
            if (!used[i])
                continue;
            auto found = index_of_.find(rgb_at(frame, i));
            // One missing colour ends the loop and sends the whole frame to the fallback below,
            // since a picture has a single table.
            mapped = found != index_of_.end();
            if (mapped)
                map[i] = found->second;
        }
    }
    if (mapped) {
        picture.pixels.resize(frame.pixels.size());
        for (std::size_t i = 0; i < frame.pixels.size(); ++i)
            picture.pixels[i] = map[frame.pixels[i]];
        for (std::size_t i = 0; i < colours_.size(); ++i)
            picture.rgb[i] = colours_[i];
        picture.bits = bits_;
        picture.spare = spare_;
        return picture;
    }
    picture.pixels.assign(frame.pixels.begin(), frame.pixels.end());
    for (std::size_t i = 0; i < 256; ++i)
        picture.rgb[i] = rgb_at(frame, i);
    picture.bits = 8;
    // When the global table holds the gathered colours, these raw indices mean nothing in it, so
    // the frame must carry its own.
    picture.local = frame.colours != first_colours_ || !too_many_;
    return picture;
}

}  // namespace fliexport
