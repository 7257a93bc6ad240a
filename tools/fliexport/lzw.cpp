#include "tools/fliexport/lzw.h"

#include <algorithm>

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

LzwEncoder::LzwEncoder() : places_(kPlaces, 0) {}

namespace {

std::uint32_t place_of(std::uint32_t string) { return (string * 2654435761u) >> 19; }  // 13 bits

}  // namespace

int LzwEncoder::find(std::uint32_t string) const
{
    for (std::uint32_t at = place_of(string);; at = (at + 1) & (kPlaces - 1)) {
        std::uint32_t entry = places_[at];
        if (entry == 0)
            return 0;
        if ((entry >> 12) == string)
            return static_cast<int>(entry & 0xFFF);
    }
}

void LzwEncoder::insert(std::uint32_t string, int code)
{
    std::uint32_t at = place_of(string);
    while (places_[at] != 0)
        at = (at + 1) & (kPlaces - 1);
    places_[at] = string << 12 | static_cast<std::uint32_t>(code);
}

std::vector<std::uint8_t> LzwEncoder::encode(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> free,
                                             int code_size, int transparent)
{
    std::vector<std::uint8_t> out;
    CodeWriter writer(out);
    const int clear = 1 << code_size, end = clear + 1;
    int next = end + 1, width = code_size + 1;
    // A code goes out at the width the table has reached; the width grows once the next code
    // to be given would not fit, as giflib and every decoder count it.
    auto put = [&](int code) {
        writer.put(code, width);
        if (next >= (1 << width) && width < 12)
            ++width;
    };
    auto reset = [&] {
        std::fill(places_.begin(), places_.end(), 0);
        next = end + 1;
        width = code_size + 1;
    };
    const bool may_skip = transparent >= 0 && free.size() == pixels.size();
    const auto skip = static_cast<std::uint8_t>(may_skip ? transparent : 0);

    FullTable full;
    std::size_t since_clear = 0, last_code_at = 0;
    std::uint64_t bits_at_clear = 0;
    put(clear);
    if (pixels.empty()) {
        put(end);
        writer.flush();
        return out;
    }
    // A string starts at a free pixel with the transparent index, since what the frame leaves
    // unchanged tends to come in runs.
    int current = may_skip && free[0] ? skip : pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const std::uint8_t own = pixels[i];
        const bool is_free = may_skip && free[i];
        const auto prefix = static_cast<std::uint32_t>(current) << 8;
        if (int found = find(prefix | own)) {
            current = found;
            continue;
        }
        if (is_free) {
            if (int found = find(prefix | skip)) {
                current = found;
                continue;
            }
        }
        put(current);
        const std::uint8_t first = is_free ? skip : own;
        if (next < kLastCode) {
            insert(prefix | first, next);
            ++next;
            if (next == kLastCode)
                full.filled(i - since_clear, writer.bits() - bits_at_clear);
        } else if (full.worn_out(i - last_code_at)) {
            put(clear);
            reset();
            since_clear = i;
            bits_at_clear = writer.bits();
        }
        last_code_at = i;
        current = first;
    }
    put(current);
    put(end);
    writer.flush();
    reset();
    return out;
}

}  // namespace fliexport
