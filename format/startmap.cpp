// The colour map the player starts with: 32 greys, fifteen walks around the colour circle, six
// greys and eight colours of its own.
#include <array>

#include "format/colour.h"

namespace format {

namespace {

struct Ring {
    int high;
    int low;
    bool starts_with_last_step;
};

// Fifteen walks around the colour circle, each between an upper and a lower level.
constexpr std::array<Ring, 15> kRings = {{{63, 51, false},
                                          {63, 39, false},
                                          {63, 27, false},
                                          {63, 15, false},
                                          {63, 3, true},
                                          {51, 3, true},
                                          {39, 3, true},
                                          {27, 3, true},
                                          {15, 3, false},
                                          {27, 15, false},
                                          {39, 15, false},
                                          {51, 15, false},
                                          {51, 27, false},
                                          {51, 39, false},
                                          {39, 27, false}}};

constexpr std::array<int, 6> kGreyLevels = {3, 15, 27, 39, 51, 63};
constexpr std::array<std::array<int, 3>, 8> kLastColours = {
    {{63, 22, 3}, {39, 7, 5}, {36, 36, 63}, {0, 0, 0}, {22, 22, 22}, {38, 38, 38}, {52, 52, 52}, {63, 0, 0}}};

class MapWriter {
public:
    explicit MapWriter(Colours& map) : map_(map) {}
    void put(int r, int g, int b)
    {
        auto at = static_cast<std::size_t>(index_ * 3);
        map_[at] = static_cast<std::uint8_t>(r);
        map_[at + 1] = static_cast<std::uint8_t>(g);
        map_[at + 2] = static_cast<std::uint8_t>(b);
        ++index_;
    }

private:
    Colours& map_;
    int index_ = 0;
};

// Step `n` of the walk: six legs of k steps, each moving one component by 12.
std::array<int, 3> walk_step(const Ring& ring, int n)
{
    int H = ring.high, L = ring.low, k = (H - L) / 12;
    int leg = n / k, j = n % k;
    switch (leg) {
    case 0: return {H, L + 12 * j, L};
    case 1: return {H - 12 * j, H, L};
    case 2: return {L, H, L + 12 * j};
    case 3: return {L, H - 12 * j, H};
    case 4: return {L + 12 * j, L, H};
    default: return {H, L, H - 12 * j};
    }
}

void put_ring(MapWriter& map, const Ring& ring)
{
    int steps = 6 * (ring.high - ring.low) / 12;
    for (int i = 0; i < steps; ++i) {
        int n = ring.starts_with_last_step ? (i + steps - 1) % steps : i;
        auto [r, g, b] = walk_step(ring, n);
        map.put(r, g, b);
    }
}

Colours build_starting_colour_map()
{
    Colours colours{};
    MapWriter map(colours);
    for (int i = 0; i < 32; ++i) {
        int grey = (i * 63 * 2 + 31) / 62;  // i * 63 / 31, to the nearest integer
        map.put(grey, grey, grey);
    }
    for (const Ring& ring : kRings)
        put_ring(map, ring);
    for (int grey : kGreyLevels)
        map.put(grey, grey, grey);
    for (auto [r, g, b] : kLastColours)
        map.put(r, g, b);
    return colours;
}

}  // namespace

// Built once: the table is the same for every reader, and never changes.
Colours starting_colour_map()
{
    static const Colours table = build_starting_colour_map();
    return table;
}

}  // namespace format
