#include "tools/writer/pixel_bodies.h"

#include "tools/writer/fieldbytes.h"
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace writer {
namespace {

using namespace fieldbytes;

constexpr int kMaxLinePackets = 255;  // the packet-count byte of DELTA_FLI
// DELTA_FLC's packet count is a word whose top two bits must stay 00.
constexpr int kMaxFlcLinePackets = 0x3FFF;
constexpr int kMaxSkip = 255;
// DELTA_FLC's packets move in pixel pairs from column 0; skips of an even count keep them there.
constexpr int kMaxPairSkip = 254;
// One skip word moves down at most this many lines: -16384 is the most negative word whose
// top two bits are 11.
constexpr int kMaxLineSkip = 0x4000;
// The longest run and literal that one signed size byte can carry, for each chunk kind;
// the kinds give the extra value of the negative side to opposite packet kinds.
constexpr int kBrunMaxRun = 127, kBrunMaxLiteral = 128;
constexpr int kLcMaxRun = 128, kLcMaxLiteral = 127;
constexpr int kFlcMaxRun = 128, kFlcMaxLiteral = 127;  // in pixel pairs
// Changed pixels at most this far apart go into one DELTA_FLI packet: resending an unchanged
// pixel costs one byte, starting a new packet costs a skip and a size byte. In DELTA_FLC an
// unchanged pair costs two bytes, as much as a new packet, and one is resent for fewer packets.
constexpr int kMaxMergedGap = 2;
constexpr int kMaxMergedPairGap = 1;

// A packet's size byte, or a negative word: the signed value in two's complement.
void put_size(Bytes& out, int value) { out.push_back(static_cast<std::uint8_t>(value & 0xFF)); }
void put_signed_word(Bytes& out, int value) { put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF)); }

void require_picture(PixelSpan picture, PictureSize size)
{
    if (size.width < 1 || size.height < 1 || size.width > 0xFFFF || size.height > 0xFFFF) {
        throw std::invalid_argument("writer: a picture's sides are 1 to 65535 pixels");
    }
    if (picture.size() != size.pixels())
        throw std::invalid_argument("writer: a picture is width x height bytes");
}

// One stretch of a line, in units (pixels, or pixel pairs), to be sent as a run or literally.
struct Token {
    int begin;
    int length;
    bool run;
};

// How long a repeat must be to pay for a run packet of its own: shortest when it is
// the whole stretch, longer when it cuts a literal in two and so costs a second
// literal header.
struct RunRule {
    int alone;
    int edge;
    int middle;
};
constexpr RunRule kBrunRule{2, 3, 4};
constexpr RunRule kLcRule{2, 4, 6};   // an LC packet also carries a skip byte
constexpr RunRule kFlcRule{2, 3, 4};  // the same in pairs: a run is one pair, a literal two bytes a pair

template <class Unit>
int repeat_length(const Unit* units, int begin, int end)
{
    int n = 1;
    while (begin + n < end && units[begin + n] == units[begin])
        ++n;
    return n;
}

int run_threshold(RunRule rule, bool after_literal, bool at_end)
{
    if (after_literal)
        return at_end ? rule.edge : rule.middle;
    return at_end ? rule.alone : rule.edge;
}

// Splits units [begin, end) into runs and literals, left to right.
template <class Unit>
std::vector<Token> tokenize(const Unit* units, int begin, int end, RunRule rule)
{
    std::vector<Token> tokens;
    int literal = begin;  // the pending literal is [literal, i)
    for (int i = begin; i < end;) {
        const int n = repeat_length(units, i, end);
        if (n >= run_threshold(rule, literal < i, i + n == end)) {
            if (literal < i)
                tokens.push_back({literal, i - literal, false});
            tokens.push_back({i, n, true});
            literal = i + n;
        }
        i += n;
    }
    if (literal < end)
        tokens.push_back({literal, end - literal, false});
    return tokens;
}

// Stretches of changed units, joined across unchanged gaps of at most max_gap.
struct Span {
    int begin;
    int end;
};

template <class Unit>
std::vector<Span> changed_spans(const Unit* prev, const Unit* next, int count, int max_gap)
{
    std::vector<Span> spans;
    for (int x = 0; x < count; ++x) {
        if (prev[x] == next[x])
            continue;
        if (!spans.empty() && x - spans.back().end <= max_gap) {
            spans.back().end = x + 1;
        } else {
            spans.push_back({x, x + 1});
        }
    }
    return spans;
}

// A line record under construction: its packet count is filled in at the end, as a byte or,
// in DELTA_FLC, as a word.
class LineRecord {
public:
    LineRecord(Bytes& out, int count_bytes) : out_(out), count_at_(out.size()), count_bytes_(count_bytes)
    {
        out_.resize(out_.size() + at(count_bytes), 0);
    }
    Bytes& out() { return out_; }
    void count_packet() { ++packets_; }
    int packets() const { return packets_; }
    // Writes the count's low bits into its field.
    void close()
    {
        out_[count_at_] = static_cast<std::uint8_t>(packets_ & 0xFF);
        if (count_bytes_ == 2)
            out_[count_at_ + 1] = static_cast<std::uint8_t>((packets_ >> 8) & 0xFF);
    }

private:
    Bytes& out_;
    std::size_t count_at_;
    int count_bytes_;
    int packets_ = 0;
};

// All three kinds carry a run as one unit and a literal as its units; only the sign differs.
void put_pixels(Bytes& out, const std::uint8_t* pixels, int begin, int n, bool run)
{
    if (run) {
        out.push_back(pixels[begin]);
    } else {
        out.insert(out.end(), pixels + begin, pixels + begin + n);
    }
}

// ---- BYTE_RUN ----------------------------------------------------------------------

void put_brun_token(LineRecord& line, const std::uint8_t* pixels, Token token)
{
    for (int done = 0; done < token.length;) {
        const int n = std::min(token.length - done, token.run ? kBrunMaxRun : kBrunMaxLiteral);
        put_size(line.out(), token.run ? n : -n);
        put_pixels(line.out(), pixels, token.begin + done, n, token.run);
        line.count_packet();
        done += n;
    }
}

void put_brun_line(Bytes& out, const std::uint8_t* pixels, int width)
{
    LineRecord line(out, 1);
    for (const Token& token : tokenize(pixels, 0, width, kBrunRule))
        put_brun_token(line, pixels, token);
    line.close();
}

// ---- DELTA_FLI ---------------------------------------------------------------------

// Skips beyond one byte are reached through packets that only skip.
void put_lc_skip(LineRecord& line, int skip, int max_skip)
{
    for (; skip > max_skip; skip -= max_skip) {
        put_u8(line.out(), max_skip);
        put_size(line.out(), 0);
        line.count_packet();
    }
    put_u8(line.out(), skip);
}

// Writes token's packets; position is where the line's last packet ended.
void put_lc_token(LineRecord& line, const std::uint8_t* pixels, Token token, int& position)
{
    for (int done = 0; done < token.length;) {
        const int n = std::min(token.length - done, token.run ? kLcMaxRun : kLcMaxLiteral);
        put_lc_skip(line, token.begin + done - position, kMaxSkip);
        put_size(line.out(), token.run ? -n : n);
        put_pixels(line.out(), pixels, token.begin + done, n, token.run);
        line.count_packet();
        done += n;
        position = token.begin + done;
    }
}

bool put_lc_line(Bytes& out, const std::uint8_t* prev, const std::uint8_t* next, int width)
{
    LineRecord line(out, 1);
    int position = 0;
    for (const Span& span : changed_spans(prev, next, width, kMaxMergedGap)) {
        for (const Token& token : tokenize(next, span.begin, span.end, kLcRule))
            put_lc_token(line, next, token, position);
    }
    line.close();
    return line.packets() <= kMaxLinePackets;
}

// ---- DELTA_FLC ---------------------------------------------------------------------

// A line as pixel pairs: pair k holds columns 2k and 2k + 1, the left one in the low byte as
// the word lies in the file.
std::vector<std::uint16_t> pairs_of(const std::uint8_t* line, int width)
{
    std::vector<std::uint16_t> pairs(at(width / 2));
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        pairs[k] = static_cast<std::uint16_t>(line[2 * k] | line[2 * k + 1] << 8);
    }
    return pairs;
}

void put_flc_token(LineRecord& line, const std::uint8_t* pixels, Token token, int& position)
{
    for (int done = 0; done < token.length;) {
        const int n = std::min(token.length - done, token.run ? kFlcMaxRun : kFlcMaxLiteral);
        put_lc_skip(line, 2 * (token.begin + done - position), kMaxPairSkip);
        put_size(line.out(), token.run ? -n : n);
        put_pixels(line.out(), pixels, 2 * (token.begin + done), token.run ? 2 : 2 * n, false);
        line.count_packet();
        done += n;
        position = token.begin + done;
    }
}

void put_line_skips(Bytes& out, int lines)
{
    for (; lines > 0; lines -= std::min(lines, kMaxLineSkip))
        put_signed_word(out, -std::min(lines, kMaxLineSkip));
}

// The record of one changed line, after `skipped` unchanged ones; false when it needs more
// packets than its count word holds.
bool put_flc_line(Bytes& out, const std::uint8_t* prev, const std::uint8_t* next, int width, int skipped)
{
    put_line_skips(out, skipped);
    const bool odd = width % 2 != 0;
    if (odd && prev[width - 1] != next[width - 1])
        put_u16(out, static_cast<std::uint16_t>(0x8000 | next[width - 1]));
    const std::vector<std::uint16_t> old_pairs = pairs_of(prev, width), new_pairs = pairs_of(next, width);
    const int pair_count = static_cast<int>(new_pairs.size());
    LineRecord line(out, 2);
    int position = 0;
    for (const Span& span : changed_spans(old_pairs.data(), new_pairs.data(), pair_count, kMaxMergedPairGap)) {
        for (const Token& token : tokenize(new_pairs.data(), span.begin, span.end, kFlcRule)) {
            put_flc_token(line, next, token, position);
        }
    }
    line.close();
    return line.packets() <= kMaxFlcLinePackets;
}

const std::uint8_t* line_of(PixelSpan picture, PictureSize size, int y)
{
    return picture.data() + at(y) * at(size.width);
}

bool line_changed(PixelSpan prev, PixelSpan next, PictureSize size, int y)
{
    const std::uint8_t* a = line_of(prev, size, y);
    return !std::equal(a, a + size.width, line_of(next, size, y));
}

}  // namespace

Bytes byte_run_body(PixelSpan picture, PictureSize size)
{
    require_picture(picture, size);
    Bytes body;
    for (int y = 0; y < size.height; ++y)
        put_brun_line(body, line_of(picture, size, y), size.width);
    return body;
}

std::optional<Bytes> delta_fli_body(PixelSpan prev, PixelSpan next, PictureSize size)
{
    require_picture(prev, size);
    require_picture(next, size);
    int first = 0;
    while (first < size.height && !line_changed(prev, next, size, first))
        ++first;
    if (first == size.height)
        return std::nullopt;
    int last = size.height - 1;
    while (!line_changed(prev, next, size, last))
        --last;

    Bytes body;
    put_u16(body, checked<std::uint16_t>(first));
    put_u16(body, checked<std::uint16_t>(last - first + 1));
    for (int y = first; y <= last; ++y) {
        if (!put_lc_line(body, line_of(prev, size, y), line_of(next, size, y), size.width))
            return std::nullopt;
    }
    return body;
}

std::optional<Bytes> delta_flc_body(PixelSpan prev, PixelSpan next, PictureSize size)
{
    require_picture(prev, size);
    require_picture(next, size);
    Bytes body(2, 0);  // the count of line records, filled in at the end
    int records = 0;
    int skipped = 0;  // unchanged lines since the last record
    for (int y = 0; y < size.height; ++y) {
        if (!line_changed(prev, next, size, y)) {
            ++skipped;
            continue;
        }
        if (!put_flc_line(body, line_of(prev, size, y), line_of(next, size, y), size.width, skipped))
            return std::nullopt;
        skipped = 0;
        ++records;
    }
    if (records == 0)
        return std::nullopt;
    body[0] = static_cast<std::uint8_t>(records & 0xFF);
    body[1] = static_cast<std::uint8_t>(records >> 8);
    return body;
}

}  // namespace writer
