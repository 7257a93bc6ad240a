// The colours of a GIF: every colour the frames show, in one table for the whole file when there
// are at most 256 of them, so that no frame needs a table of its own and the table, and with it
// every code, is no wider than the colours need. A file of more colours keeps the first frame's
// colours as the global table, and each frame whose colours differ from them carries its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "animation/animation.h"
#include "tools/fliexport/framechange.h"

namespace fliexport {

// How a frame's indices become the GIF's: what each of the frame's indices is in the table, and
// what colour each of the table's shows.
struct GifTable {
    std::array<std::uint8_t, 256> index{};  // the frame's index -> the table's
    std::array<std::uint32_t, 256> rgb{};   // the table's index -> 0xRRGGBB
    std::array<bool, 256> known{};          // the frame's indices whose colour the table has
    int bits = 8;                           // the table holds 1 << bits colours
    bool local = false;                     // the frame carries it, as its own table
};

class GifPalette {
public:
    using Colours = std::array<std::uint8_t, 3 * vumo::kColours>;

    // The index shown clear in every frame: its colour needs no place, and the table keeps one
    // for transparency.
    void set_key(int key) { key_ = key; }

    // Counts the colours that the frame shows, given in playback order; a frame costs only as
    // much as it changed.
    void survey(const FrameChange& change);
    // Once every frame is surveyed: the global table, from the first frame's colours when there
    // was none or too many.
    void settle(const Colours& first);

    bool too_many() const { return too_many_; }
    std::size_t colour_count() const { return colours_.size(); }
    int bits() const { return bits_; }
    // While surveying: the global table as far as the frames surveyed so far go, and as wide as
    // their colours need; an index keeps its colour as more are found, so a frame mapped with it
    // needs only its codes made again if the final table is wider.
    std::shared_ptr<const GifTable> table_so_far(const Colours& colours) const;
    // 3 x (1 << bits()) bytes of r, g, b.
    const std::vector<std::uint8_t>& table() const { return table_; }

    // How `frame` is written: in the global table, or where the file has too many colours for
    // one, in the frame's own colours. A pixel whose index is not `known` (a file that changed
    // since it was surveyed) needs the frame's own_table.
    std::shared_ptr<const GifTable> table_for(const Colours& colours) const;
    std::shared_ptr<const GifTable> own_table(const Colours& colours) const;

private:
    static std::uint32_t rgb_at(const Colours& colours, std::size_t index);
    void add_colour(std::uint32_t rgb);

    bool too_many_ = false;
    std::unordered_map<std::uint32_t, std::uint8_t> index_of_;  // colour -> its index
    std::vector<std::uint32_t> colours_;                        // in the order first seen
    std::vector<std::uint8_t> table_;
    Colours first_colours_{};
    int bits_ = 8;
    int key_ = -1;
    Colours colours_now_{};            // the colours of the frame last surveyed
    std::array<bool, 256> counted_{};  // indices whose colour, as shown now, is counted
};

}  // namespace fliexport
