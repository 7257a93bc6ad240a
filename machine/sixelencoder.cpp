/*
 * Appends a frame to a string as sixel text: header, colour registers, then bands of six output
 * rows. For each band, collect_band sorts the pixels by colour into marks_, and emit_band writes
 * one overlaid pass per colour. The registers must be defined before the bands, which look up
 * their numbers. The band buffers are kept from one call to the next.
 */
#include "sixelencoder.h"

#include <charconv>

namespace machine {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kBandRows = 6;
constexpr char kBlank = '?';  // the sixel with no bits set
// A run of more than this many equal sixels is shorter as "!N" and the sixel.
constexpr int kLongestLiteralRun = 3;

void append_number(std::string& out, int value)
{
    char digits[12];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Four blanks become "!4?", one character shorter; three would only break even.
void append_run(std::string& out, char sixel, int count)
{
    if (count > kLongestLiteralRun) {
        out += '!';
        append_number(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Equal sixels side by side, gathered into runs as they come.
class RunWriter {
public:
    explicit RunWriter(std::string& out) : out_(out) {}
    void add(char sixel, int count)
    {
        if (sixel != sixel_ && count_ > 0) {
            append_run(out_, sixel_, count_);
            count_ = 0;
        }
        sixel_ = sixel;
        count_ += count;
    }
    // Must be called after the last add, because the final run is still only counted, not written.
    void flush()
    {
        if (count_ > 0)
            append_run(out_, sixel_, count_);
        count_ = 0;
    }

private:
    std::string& out_;
    char sixel_ = 0;
    int count_ = 0;
};

}  // namespace

// A colour gets at most one mark per source column, so these reservations cover the fullest band,
// and clearing the vectors later keeps their storage.
SixelEncoder::SixelEncoder(int factor) : factor_(factor)
{
    for (auto& marks : marks_)
        marks.reserve(kWidth);
    band_colours_.reserve(256);
}

void SixelEncoder::encode(const Snapshot& snapshot, std::string& out)
{
    // The literal is split because "\x1b7" would be read as one longer hex escape.
    out += "\x1b" "7\x1bPq\"1;1;";
    append_number(out, kWidth * factor_);
    out += ';';
    append_number(out, kHeight * factor_);
    define_registers(snapshot, out);
    const int height = kHeight * factor_;
    for (int top = 0; top < height; top += kBandRows) {
        if (top > 0)
            out += '-';
        collect_band(snapshot, top);
        emit_band(out);
    }
    out += "\x1b\\\x1b" "8";
}

void SixelEncoder::define_registers(const Snapshot& snapshot, std::string& out)
{
    std::array<bool, 256> used{};
    for (std::uint8_t index : snapshot.pixels)
        used[index] = true;
    int next = 0;
    for (std::size_t colour = 0; colour < used.size(); ++colour) {
        // If only colours 0, 5 and 9 occur, they get registers 0, 1 and 2.
        register_of_[colour] = used[colour] ? next : -1;
        if (!used[colour])
            continue;
        out += '#';
        append_number(out, next++);
        out += ";2";
        for (std::size_t c = 0; c < 3; ++c) {
            out += ';';
            append_number(out, sixel_percent(snapshot.dac[3 * colour + c]));
        }
    }
}

// Gathers, column by column, which of the band's six rows each colour covers.
void SixelEncoder::collect_band(const Snapshot& snapshot, int top)
{
    // Clears just the colours of the previous band, which may be the last one of the previous
    // frame, so the list must outlive the marks it names.
    for (int colour : band_colours_)
        marks_[static_cast<std::size_t>(colour)].clear();
    band_colours_.clear();
    // At factor 1 the last band starts at row 198 and has only 2 rows.
    const int rows = std::min(kBandRows, kHeight * factor_ - top);
    const std::uint8_t* source[kBandRows];
    // Output rows map back to source rows: at factor 2, the band from row 6 reads source rows 3,
    // 3, 4, 4, 5, 5.
    for (int r = 0; r < rows; ++r)
        source[r] = snapshot.pixels.data() + static_cast<std::size_t>((top + r) / factor_ * kWidth);
    for (int x = 0; x < kWidth; ++x) {
        for (int r = 0; r < rows; ++r) {
            std::uint8_t colour = source[r][x];
            std::vector<Mark>& marks = marks_[colour];
            auto bit = static_cast<std::uint8_t>(1u << r);
            // Columns are visited in order, so a mark for this column can only be the colour's
            // last one.
            if (!marks.empty() && marks.back().column == x) {
                marks.back().bits = static_cast<std::uint8_t>(marks.back().bits | bit);
                continue;
            }
            if (marks.empty())
                band_colours_.push_back(colour);
            marks.push_back({static_cast<std::uint16_t>(x), bit});
        }
    }
}

void SixelEncoder::emit_band(std::string& out)
{
    bool first = true;
    for (int colour : band_colours_) {
        // Returns to the band's left edge, so that this colour is laid over those before it.
        if (!first)
            out += '$';
        first = false;
        out += '#';
        append_number(out, register_of_[static_cast<std::size_t>(colour)]);
        emit_register(marks_[static_cast<std::size_t>(colour)], out);
    }
}

void SixelEncoder::emit_register(const std::vector<Mark>& marks, std::string& out) const
{
    RunWriter runs(out);
    int next = 0;  // the first source column not yet written
    for (const Mark& mark : marks) {
        if (mark.column > next)
            runs.add(kBlank, (mark.column - next) * factor_);
        // The bits 0 to 63 map to '?' up to '~'. At factor 2, a first mark at column 3 with bits 1
        // yields "!6?@@".
        runs.add(static_cast<char>(kBlank + mark.bits), factor_);
        next = mark.column + 1;
    }
    // Columns after the last mark are left unwritten, as blanks there would draw nothing.
    runs.flush();
}

}  // namespace machine
