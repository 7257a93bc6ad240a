/*
 * Counts colours, reduces them to a palette and maps true-colour pixels to its indices. A
 * histogram keeps its colours in ascending order without repeats; the palette chooser splits that
 * list into boxes, takes each box's mean as a centre and lets the k-means passes move the centres.
 * Those passes and the pixel mapper share one red-sorted search, over doubles in the first case
 * and ints in the second. The mapper's lookup object stores answers as it goes, so it changes
 * while a picture is mapped. The last function measures how far a mapped picture lies from its
 * source.
 */
#include "tools/frames/colours.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace frames {

namespace {

constexpr int kRefinements = 4;  // k-means passes; the palette seldom moves after these
// Must stay a power of two, since the slot is found by masking with kCacheSize - 1.
constexpr std::size_t kCacheSize = std::size_t{1} << 16;

// `c` is 0 for red (shift 16), 1 for green (shift 8) and 2 for blue (no shift).
int channel(Rgb colour, int c) { return static_cast<int>((colour >> (16 - 8 * c)) & 0xFF); }

// Totals from which a set's squared error follows without going back to its colours, so sets are
// joined and parted by adding and subtracting. They are whole numbers held in doubles, exact up to
// 2^53.
struct Moments {
    double count = 0;
    double sum[3] = {};
    double squares[3] = {};

    void add(const ColourCount& item)
    {
        auto n = static_cast<double>(item.count);
        count += n;
        for (int c = 0; c < 3; ++c) {
            double v = channel(item.colour, c);
            sum[c] += n * v;
            squares[c] += n * v * v;
        }
    }
    // The summed squared distance from the mean, not divided by the count, so that a box of many
    // pixels weighs more. One pixel each of 10 and 20 gives 500 - 30 * 30 / 2 = 50, which is 25 +
    // 25.
    double variance(int c) const { return count > 0 ? squares[c] - sum[c] * sum[c] / count : 0; }
    double error() const { return variance(0) + variance(1) + variance(2); }
    Moments plus(const Moments& part) const
    {
        Moments total = *this;
        total.count += part.count;
        for (int c = 0; c < 3; ++c) {
            total.sum[c] += part.sum[c];
            total.squares[c] += part.squares[c];
        }
        return total;
    }
    // `part` must already be included in these totals, or the result describes no real set.
    Moments minus(const Moments& part) const
    {
        Moments rest = *this;
        rest.count -= part.count;
        for (int c = 0; c < 3; ++c) {
            rest.sum[c] -= part.sum[c];
            rest.squares[c] -= part.squares[c];
        }
        return rest;
    }
};

// The run [begin, end) of the shared colour list; `moments` must be the totals of exactly those
// colours, as splitting relies on them instead of adding up again.
struct Box {
    std::size_t begin = 0, end = 0;
    Moments moments;
};

Moments moments_of(const std::vector<ColourCount>& items, std::size_t begin, std::size_t end)
{
    Moments m;
    for (std::size_t i = begin; i < end; ++i)
        m.add(items[i]);
    return m;
}

// Splits the box along its widest channel where the two halves' squared error is least. The
// colours are gathered by their value in that channel, so that every place to split is weighed
// at once and the colours are parted in one pass, without sorting.
std::pair<Box, Box> split(std::vector<ColourCount>& items, const Box& box)
{
    int axis = 0;
    for (int c = 1; c < 3; ++c)
        if (box.moments.variance(c) > box.moments.variance(axis))
            axis = c;
    std::array<Moments, 256> by_value{};
    for (std::size_t i = box.begin; i < box.end; ++i)
        by_value[static_cast<std::size_t>(channel(items[i].colour, axis))].add(items[i]);
    Moments left, best_left;
    double best = std::numeric_limits<double>::infinity();
    int last_left = 0;
    // Value 255 is not tried as the last one on the left, because it would leave the right half
    // empty.
    for (int v = 0; v < 255; ++v) {
        left = left.plus(by_value[static_cast<std::size_t>(v)]);
        // A place with nothing on one side is no split. A box of two or more different colours has
        // two values in its widest channel, so some place passes this test.
        if (left.count == 0 || left.count == box.moments.count)
            continue;
        double error = left.error() + box.moments.minus(left).error();
        if (error < best) {
            best = error;
            last_left = v;
            best_left = left;
        }
    }
    auto first = items.begin() + static_cast<std::ptrdiff_t>(box.begin);
    auto last = items.begin() + static_cast<std::ptrdiff_t>(box.end);
    // Reorders colours inside this box alone, so the ranges held by the other boxes stay valid.
    // The test matches the one that built `best_left`, so its totals fit the left part.
    auto middle = std::partition(first, last, [&](const ColourCount& item) { return channel(item.colour, axis) <= last_left; });
    auto at = static_cast<std::size_t>(middle - items.begin());
    return {Box{box.begin, at, best_left}, Box{at, box.end, box.moments.minus(best_left)}};
}

// Splits the box of largest squared error until there are `wanted` boxes or each holds a single
// colour. `items` is reordered on the way, so the caller passes a copy.
std::vector<Box> median_cut(std::vector<ColourCount>& items, std::size_t wanted)
{
    std::vector<Box> boxes{Box{0, items.size(), moments_of(items, 0, items.size())}};
    while (boxes.size() < wanted) {
        auto worst = boxes.end();
        for (auto b = boxes.begin(); b != boxes.end(); ++b)
            if (b->end - b->begin > 1 && (worst == boxes.end() || b->moments.error() > worst->moments.error()))
                worst = b;
        if (worst == boxes.end())
            break;
        // The halves are held by value and the left one is stored before the push, which may move
        // the vector's elements and leave `worst` dangling.
        auto [left, right] = split(items, *worst);
        *worst = left;
        boxes.push_back(right);
    }
    return boxes;
}

using Centre = std::array<double, 3>;

// Entries sorted by red, so that a search for the nearest stops where red alone is farther than
// the best found; ties go to the lower index.
}  // namespace

// Stands outside the unnamed namespace because the header declares it in `frames` for
// NearestColour's pointer. Add the entries, then sort, then search: the binary search needs them
// in order of red.
template <class Value>
class RedOrdered {
public:
    void add(std::array<Value, 3> colour, std::size_t index) { entries_.push_back({colour, index}); }
    void sort()
    {
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.colour[0] != b.colour[0] ? a.colour[0] < b.colour[0] : a.index < b.index;
        });
    }
    // Starts at the first entry whose red is not below the wanted one and walks outwards both
    // ways, each walk ending when red alone is too far. Without entries it returns the largest
    // size_t.
    std::size_t nearest(const std::array<Value, 3>& want) const
    {
        auto start = std::lower_bound(entries_.begin(), entries_.end(), want[0],
                                      [](const Entry& e, Value red) { return e.colour[0] < red; });
        Value best = std::numeric_limits<Value>::max();
        std::size_t found = std::numeric_limits<std::size_t>::max();
        auto consider = [&](const Entry& e) {
            Value dr = e.colour[0] - want[0];
            // The comparison is strict, so an entry whose red distance equals the best is still
            // looked at and can win a tie by its lower index.
            if (dr * dr > best)
                return false;
            Value dg = e.colour[1] - want[1], db = e.colour[2] - want[2];
            Value d = dr * dr + dg * dg + db * db;
            if (d < best || (d == best && e.index < found)) {
                best = d;
                found = e.index;
            }
            return true;
        };
        for (auto e = start; e != entries_.end() && consider(*e); ++e) {
        }
        for (auto e = start; e != entries_.begin() && consider(*(e - 1)); --e) {
        }
        return found;
    }

private:
    struct Entry {
        std::array<Value, 3> colour;
        std::size_t index;
    };
    std::vector<Entry> entries_;
};

namespace {

// Each centre moves to the mean of the colours nearest to it; a centre left without colours
// stays where it is.
void refine(const std::vector<ColourCount>& items, std::vector<Centre>& centres)
{
    // One past the last centre is nobody's index, so the first pass counts each colour as moved.
    std::vector<std::size_t> owner(items.size(), centres.size());
    for (int pass = 0; pass < kRefinements; ++pass) {
        RedOrdered<double> ordered;
        for (std::size_t k = 0; k < centres.size(); ++k)
            ordered.add(centres[k], k);
        ordered.sort();
        std::vector<Moments> sums(centres.size());
        bool moved = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Rgb c = items[i].colour;
            std::size_t n = ordered.nearest({double(channel(c, 0)), double(channel(c, 1)), double(channel(c, 2))});
            moved = moved || n != owner[i];
            owner[i] = n;
            sums[n].add(items[i]);
        }
        // With no colour changing owner, the centres already are the means of their colours, and
        // further passes would change nothing.
        if (!moved)
            return;
        for (std::size_t k = 0; k < centres.size(); ++k)
            if (sums[k].count > 0)
                for (int c = 0; c < 3; ++c)
                    centres[k][static_cast<std::size_t>(c)] = sums[k].sum[c] / sums[k].count;
    }
}

// Rounds before clamping, so 254.6 becomes 255, 300 becomes 255 and -3.2 becomes 0.
std::uint8_t component(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// Sorts the frame's opaque colours, counts the runs, then merges them with the stored list in one
// walk. Both lists ascend without repeats, and so does the merged one; a colour found in both has
// its counts added.
void Histogram::add(std::span<const std::uint8_t> rgba)
{
    std::vector<Rgb> opaque;
    opaque.reserve(rgba.size() / 4);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i + 3] >= 128)
            opaque.push_back(rgb(rgba[i], rgba[i + 1], rgba[i + 2]));
    std::sort(opaque.begin(), opaque.end());
    std::vector<ColourCount> counted;
    for (Rgb colour : opaque) {
        if (counted.empty() || counted.back().colour != colour)
            counted.push_back({colour, 0});
        ++counted.back().count;
    }
    std::vector<ColourCount> merged;
    merged.reserve(colours_.size() + counted.size());
    auto a = colours_.begin(), b = counted.begin();
    while (a != colours_.end() || b != counted.end()) {
        if (b == counted.end() || (a != colours_.end() && a->colour < b->colour)) {
            merged.push_back(*a++);
        } else if (a == colours_.end() || b->colour < a->colour) {
            merged.push_back(*b++);
        } else {
            merged.push_back({a->colour, a->count + b->count});
            ++a;
            ++b;
        }
    }
    colours_ = std::move(merged);
}

void Histogram::add(Rgb colour, std::uint64_t count)
{
    // The search relies on the ascending order, and inserting at the place it finds keeps that
    // order.
    auto at = std::lower_bound(colours_.begin(), colours_.end(), colour,
                               [](const ColourCount& item, Rgb c) { return item.colour < c; });
    if (at != colours_.end() && at->colour == colour)
        at->count += count;
    else
        colours_.insert(at, {colour, count});
}

std::vector<Rgb> choose_palette(const std::vector<ColourCount>& colours, std::size_t wanted)
{
    std::vector<Rgb> palette;
    if (wanted == 0)
        return palette;
    // Colours that fit are returned untouched and in order, so the result may be shorter than
    // `wanted`. An empty histogram gives an empty palette here, before any division by a count.
    if (colours.size() <= wanted) {
        for (const ColourCount& item : colours)
            palette.push_back(item.colour);
        return palette;
    }
    std::vector<ColourCount> items = colours;
    std::vector<Centre> centres;
    for (const Box& box : median_cut(items, wanted))
        centres.push_back({box.moments.sum[0] / box.moments.count, box.moments.sum[1] / box.moments.count,
                           box.moments.sum[2] / box.moments.count});
    refine(colours, centres);
    for (const Centre& centre : centres)
        palette.push_back(rgb(component(centre[0]), component(centre[1]), component(centre[2])));
    std::sort(palette.begin(), palette.end());
    return palette;
}

NearestColour::NearestColour(const writer::Palette& palette, const Allowed& allowed)
    : palette_(palette), entries_(std::make_unique<RedOrdered<int>>()), cache_(kCacheSize), cached_(kCacheSize, false)
{
    // The copy is filled up to 768 bytes so that `entry` can read at any index. The loop below
    // goes by the argument's own size, so the zeros added here do not become candidates.
    palette_.resize(writer::kPaletteBytes, 0);
    for (std::size_t i = 0; i < 256 && 3 * i + 2 < palette.size(); ++i) {
        if (!allowed[i])
            continue;
        entries_->add({palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]}, i);
    }
    entries_->sort();
}

// Defined here, where RedOrdered is complete; the header only declares it, and the unique_ptr
// needs the full type to delete it.
NearestColour::~NearestColour() = default;
NearestColour::NearestColour(NearestColour&&) noexcept = default;

std::uint8_t NearestColour::operator()(Rgb colour)
{
    // The product wraps at 32 bits and its upper 16 bits pick the slot. Each colour has one
    // possible slot, and another colour that lands there replaces it.
    std::size_t slot = ((colour * 2654435761u) >> 16) & (kCacheSize - 1);
    // The flag is needed because an unused slot holds colour 0, which would otherwise pass for a
    // stored answer for black.
    if (cached_[slot] && cache_[slot].first == colour)
        return cache_[slot].second;
    std::size_t found = entries_->nearest({channel(colour, 0), channel(colour, 1), channel(colour, 2)});
    // An index of 256 or more means that no entry was allowed; the answer is then 0.
    auto best = static_cast<std::uint8_t>(found < 256 ? found : 0);
    cache_[slot] = {colour, best};
    cached_[slot] = true;
    return best;
}

writer::Picture map_pixels(std::span<const std::uint8_t> rgba, writer::PictureSize size, NearestColour& nearest,
                           std::uint8_t transparent, Dither dither, std::optional<StillPixels> still)
{
    const std::size_t width = static_cast<std::size_t>(size.width);
    writer::Picture picture(size.pixels());
    // The error carried to this line and the next, three channels a pixel, a pixel of margin
    // each side.
    std::vector<float> here((width + 2) * 3, 0), below((width + 2) * 3, 0);
    for (std::size_t y = 0; y < static_cast<std::size_t>(size.height); ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t i = y * width + x;
            const std::uint8_t* p = &rgba[4 * i];
            // All four bytes must match, alpha included. This test comes before the others, so an
            // unchanged pixel keeps its index, and dithering error that reached it goes no
            // further.
            if (still && std::equal(p, p + 4, &still->rgba[4 * i])) {
                picture[i] = still->picture[i];
                continue;
            }
            if (p[3] < 128) {
                picture[i] = transparent;
                continue;
            }
            if (dither == Dither::kNone) {
                picture[i] = nearest(rgb(p[0], p[1], p[2]));
                continue;
            }
            // Pixel x sits at x + 1, so the first pixel's share to the lower left and the last
            // one's to the right fall into the margin and need no bounds test.
            float* error = &here[(x + 1) * 3];
            std::uint8_t want[3];
            for (int c = 0; c < 3; ++c)
                want[c] = component(p[c] + error[c]);
            std::uint8_t index = nearest(rgb(want[0], want[1], want[2]));
            picture[i] = index;
            const auto& chosen = nearest.entry(index);
            for (std::size_t c = 0; c < 3; ++c) {
                // The error is taken from the value before clamping: a source of 250 with 10
                // carried in is looked up as 255, and if 255 is chosen, 5 is still passed on. The
                // four shares, 7, 3, 5 and 1 sixteenths, add up to the whole error.
                float e = static_cast<float>(p[c]) + error[c] - static_cast<float>(chosen[c]);
                here[(x + 2) * 3 + c] += e * 7 / 16;
                below[x * 3 + c] += e * 3 / 16;
                below[(x + 1) * 3 + c] += e * 5 / 16;
                below[(x + 2) * 3 + c] += e * 1 / 16;
            }
        }
        // The next line's errors become the current ones, and the used buffer is cleared for the
        // line after it.
        std::swap(here, below);
        std::fill(below.begin(), below.end(), 0.0f);
    }
    return picture;
}

// Alpha is ignored, so see-through pixels count by the colour they carry. If each component is off
// by 5, the mean is 25 and the result 10 log10(65025 / 25), about 34.2 dB.
double psnr(std::span<const std::uint8_t> source_rgba, std::span<const std::uint8_t> picture,
            const writer::Palette& palette)
{
    double squares = 0;
    for (std::size_t i = 0; i < picture.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            double e = static_cast<double>(source_rgba[4 * i + c]) - static_cast<double>(palette[3 * std::size_t{picture[i]} + c]);
            squares += e * e;
        }
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    double mean = squares / (3.0 * static_cast<double>(picture.size()));
    return 10 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace frames
