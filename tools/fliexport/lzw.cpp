#include "tools/fliexport/lzw.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace fliexport {

namespace {

// Codes go out least significant bit first, as one run of bytes that flush() cuts into
// sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void put(int code, int width)
    {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += width;
        written_ += static_cast<std::uint64_t>(width);
        if (count_ >= 32) {
            for (int i = 0; i < 4; ++i)
                bytes_.push_back(static_cast<std::uint8_t>(bits_ >> (8 * i)));
            bits_ >>= 32;
            count_ -= 32;
        }
    }

    std::uint64_t bits() const { return written_; }

    void flush()
    {
        for (; count_ > 0; count_ -= 8, bits_ >>= 8)
            bytes_.push_back(static_cast<std::uint8_t>(bits_));
        out_.reserve(bytes_.size() + bytes_.size() / 255 + 1);
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            std::size_t size = std::min<std::size_t>(255, bytes_.size() - at);
            out_.push_back(static_cast<std::uint8_t>(size));
            out_.insert(out_.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes_.begin() + static_cast<std::ptrdiff_t>(at + size));
        }
    }

private:
    std::vector<std::uint8_t>& out_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    std::uint64_t written_ = 0;
};

// Whether a full table should be cleared. A table stops growing one short of the last code, as
// giflib's does, and is kept for as long as its strings still match as well as a new table's
// would: the pixels per code, averaged over the last few dozen codes, are compared with what the
// table cost per pixel while it was filling, which a new one would cost again.
class FullTable {
public:
    void filled(std::size_t pixels, std::uint64_t bits)
    {
        fill_bits_per_pixel_ = static_cast<double>(bits) / static_cast<double>(pixels == 0 ? 1 : pixels);
        run_ = 12 / fill_bits_per_pixel_;
    }
    // After a code that stood for `run` pixels.
    bool worn_out(std::size_t run)
    {
        run_ += (static_cast<double>(run) - run_) / 32;
        return 12 / run_ > fill_bits_per_pixel_;
    }

private:
    double fill_bits_per_pixel_ = 0;
    double run_ = 0;
};

}  // namespace

LzwEncoder::LzwEncoder() : places_(kPlaces, 0)
{
    given_.reserve(kCodes);
    run_.reserve(kCodes);
    place_in_run_.assign(kCodes, 0);
}

namespace {

std::uint32_t string_of(int code, std::uint8_t index) { return static_cast<std::uint32_t>(code) << 8 | index; }
std::uint32_t place_of(std::uint32_t string) { return (string * 2654435761u) >> 19; }  // 13 bits

}  // namespace

int LzwEncoder::child(int code, std::uint8_t index) const
{
    const std::uint32_t string = string_of(code, index);
    for (std::uint32_t at = place_of(string);; at = (at + 1) & (kPlaces - 1)) {
        std::uint32_t entry = places_[at];
        if (entry == 0)
            return 0;
        if ((entry >> 12) == string)
            return static_cast<int>(entry & 0xFFF);
    }
}

void LzwEncoder::add_child(int code, std::uint8_t index, int child)
{
    const std::uint32_t string = string_of(code, index);
    std::uint32_t at = place_of(string);
    while (places_[at] != 0)
        at = (at + 1) & (kPlaces - 1);
    places_[at] = string << 12 | static_cast<std::uint32_t>(child);
    given_.push_back(at);
    if (!run_.empty() && code == run_.back() && index == run_.front()) {
        run_.push_back(static_cast<std::uint16_t>(child));
        place_in_run_[static_cast<std::size_t>(child)] = static_cast<std::uint16_t>(run_.size());
    }
}

void LzwEncoder::start_runs(int transparent)
{
    for (std::uint16_t code : run_)
        place_in_run_[code] = 0;
    run_.clear();
    if (transparent >= 0) {
        run_.push_back(static_cast<std::uint16_t>(transparent));
        place_in_run_[static_cast<std::size_t>(transparent)] = 1;
    }
}

void LzwEncoder::clear_table()
{
    for (std::uint32_t at : given_)
        places_[at] = 0;
    given_.clear();
    start_runs(run_.empty() ? -1 : run_.front());
}

namespace {

// How many of the pixels from `at` on are free, up to `most`: eight at a time while none of
// the eight is 0.
std::size_t free_run(std::span<const std::uint8_t> free, std::size_t at, std::size_t most)
{
    const std::size_t stop = std::min(free.size(), at + most);
    std::size_t i = at;
    for (; i + 8 <= stop; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, &free[i], sizeof eight);
        if (((eight - 0x0101010101010101u) & ~eight & 0x8080808080808080u) != 0)
            break;
    }
    while (i < stop && free[i] != 0)
        ++i;
    return i - at;
}

}  // namespace

std::vector<std::uint8_t> LzwEncoder::encode(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> free,
                                             int code_size, int transparent)
{
    std::vector<std::uint8_t> out;
    CodeWriter writer(out);
    const int clear = 1 << code_size, end = clear + 1;
    int next = end + 1, width = code_size + 1;
    clear_table();  // left as it was by a call that threw
    // A code goes out at the width the table has reached; the width grows once the next code
    // to be given would not fit, as giflib and every decoder count it.
    auto put = [&](int code) {
        writer.put(code, width);
        if (next >= (1 << width) && width < 12)
            ++width;
    };
    const bool may_skip = transparent >= 0 && free.size() == pixels.size();
    const auto skip = static_cast<std::uint8_t>(may_skip ? transparent : 0);
    const std::size_t n = pixels.size();
    start_runs(may_skip ? transparent : -1);
    // The longest string of the table from `code` on that the pixels from `at` on match: its
    // code, and where it ends. A free pixel is taken as the transparent index where the table
    // goes on with it, as itself otherwise, so that what the frame leaves unchanged grows long
    // strings of transparent whatever colours it shows.
    // The entry being added, the string before and the first index of this one, which a
    // decoder has once it reads this string's code: a run of one index uses it at once. It
    // joins the table once that index is chosen; until then it is looked up here.
    int adding_to = -1, adding_code = 0;
    std::uint8_t adding_index = 0;
    auto child_of = [&](int code, std::uint8_t index) {
        return code == adding_to && index == adding_index ? adding_code : child(code, index);
    };
    // The longest string of the table from `code` on that the pixels from `at` on match: its
    // code, and where it ends. A free pixel is taken as the transparent index where the table
    // goes on with it, as itself otherwise, so that what the frame leaves unchanged grows long
    // strings of transparent whatever colours it shows.
    auto longest = [&](int code, std::size_t at) {
        for (; at < n; ++at) {
            int found = 0;
            if (may_skip && free[at]) {
                found = child_of(code, skip);
                // On the strings of transparent alone, the rest of a run of free pixels at once.
                if (std::size_t place = found == 0 ? 0 : place_in_run_[static_cast<std::size_t>(found)]; place != 0) {
                    std::size_t steps = free_run(free, at + 1, run_.size() - place);
                    code = run_[place - 1 + steps];
                    at += steps;
                    continue;
                }
            }
            if (found == 0)
                found = child_of(code, pixels[at]);
            if (found == 0)
                break;
            code = found;
        }
        return std::pair{code, at};
    };

    FullTable full;
    std::size_t since_clear = 0;
    std::uint64_t bits_at_clear = 0;
    put(clear);
    // The string just written, whose entry (it and the first index of the next) is added once
    // that index is chosen; -1 after a clear.
    int before = -1;
    std::uint8_t before_first = 0;
    for (std::size_t at = 0; at < n;) {
        // The entry of the string before, as a decoder has it once it reads this code: a run
        // of one index uses it at once. Only a string that starts as the one before did can
        // reach it.
        const bool adding = before >= 0 && next < kLastCode;
        auto starting_with = [&](std::uint8_t index) {
            adding_to = adding && index == before_first ? before : -1;
            adding_index = index;
            adding_code = next;
            auto string = longest(index, at + 1);
            adding_to = -1;
            return string;
        };
        // A free pixel starts a string of its own index or of the transparent one, whichever
        // the pixels after it follow further through the table; transparent when both do.
        std::uint8_t first = may_skip && free[at] ? skip : pixels[at];
        auto [code, after] = starting_with(first);
        if (first != pixels[at]) {
            auto [own_code, own_after] = starting_with(pixels[at]);
            if (own_after > after) {
                first = pixels[at];
                code = own_code;
                after = own_after;
            }
        }
        if (adding) {
            add_child(before, first, next);
            ++next;
            if (next == kLastCode)
                full.filled(at - since_clear, writer.bits() - bits_at_clear);
        }
        put(code);
        before = code;
        before_first = first;
        if (next == kLastCode && after < n && full.worn_out(after - at)) {
            put(clear);
            clear_table();
            next = end + 1;
            width = code_size + 1;
            since_clear = after;
            bits_at_clear = writer.bits();
            before = -1;
        }
        at = after;
    }
    put(end);
    writer.flush();
    clear_table();
    return out;
}

}  // namespace fliexport
