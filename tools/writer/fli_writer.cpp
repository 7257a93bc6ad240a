#include "fli_writer.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace fliwriter {
namespace {

// A full colour chunk bounds every colour chunk: a delta packet after the first needs an
// unchanged colour ahead of it, which saves 3 bytes, while its header costs only 2.
constexpr int kMaxColorChunk = kChunkHeaderSize + 2 + 2 + kPaletteBytes;
// delta_frame and first_frame never pick a pixel chunk larger than a copy, so this is
// what keeps every frame they build readable by the player.
static_assert(kMaxColorChunk + kChunkHeaderSize + kPixels <= kMaxFrameData);

constexpr int kMaxPackets = 255;
constexpr int kMaxSkip = 255;
// The longest run and literal that one signed size byte can carry, for each chunk kind;
// the two kinds give the extra value of the negative side to opposite packet kinds.
constexpr int kBrunMaxRun = 127, kBrunMaxLiteral = 128;
constexpr int kLcMaxRun = 128, kLcMaxLiteral = 127;
// Changed pixels at most this far apart go into one LC packet: resending an unchanged
// pixel costs one byte, starting a new packet costs a skip and a size byte.
constexpr int kMaxMergedGap = 2;

template <class To, class From>
To checked(From value) {
  if (!std::in_range<To>(value)) throw std::out_of_range("fliwriter: value does not fit its field");
  return static_cast<To>(value);
}

std::size_t at(int index) { return static_cast<std::size_t>(index); }

void put_u8(Bytes& out, int value) { out.push_back(checked<std::uint8_t>(value)); }

void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(Bytes& out, std::uint32_t value) {
  put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

// A packet's size byte: the signed value in two's complement.
void put_size(Bytes& out, int value) { out.push_back(static_cast<std::uint8_t>(value & 0xFF)); }

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void require_picture(const Picture& picture) {
  if (picture.size() != at(kPixels)) throw std::invalid_argument("fliwriter: a picture is 64000 bytes");
}

void require_palette(const Palette& palette) {
  if (palette.size() != at(kPaletteBytes)) throw std::invalid_argument("fliwriter: a palette is 768 bytes");
}

// One stretch of a line, to be sent as runs or as literal bytes.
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
constexpr RunRule kLcRule{2, 4, 6};  // an LC packet also carries a skip byte

int repeat_length(const std::uint8_t* pixels, int begin, int end) {
  int n = 1;
  while (begin + n < end && pixels[begin + n] == pixels[begin]) ++n;
  return n;
}

int run_threshold(RunRule rule, bool after_literal, bool at_end) {
  if (after_literal) return at_end ? rule.edge : rule.middle;
  return at_end ? rule.alone : rule.edge;
}

// Splits pixels [begin, end) into runs and literals, left to right.
std::vector<Token> tokenize(const std::uint8_t* pixels, int begin, int end, RunRule rule) {
  std::vector<Token> tokens;
  int literal = begin;  // the pending literal is [literal, i)
  for (int i = begin; i < end;) {
    const int n = repeat_length(pixels, i, end);
    if (n >= run_threshold(rule, literal < i, i + n == end)) {
      if (literal < i) tokens.push_back({literal, i - literal, false});
      tokens.push_back({i, n, true});
      literal = i + n;
    }
    i += n;
  }
  if (literal < end) tokens.push_back({literal, end - literal, false});
  return tokens;
}

// A line record under construction: the packet count byte is filled in at the end.
class LineRecord {
 public:
  explicit LineRecord(Bytes& out) : out_(out), count_at_(out.size()) { out_.push_back(0); }
  Bytes& out() { return out_; }
  void count_packet() { ++packets_; }
  bool close() {
    if (packets_ > kMaxPackets) return false;
    out_[count_at_] = static_cast<std::uint8_t>(packets_);
    return true;
  }

 private:
  Bytes& out_;
  std::size_t count_at_;
  int packets_ = 0;
};

// Both kinds carry a run as one pixel byte and a literal as its bytes; only the sign differs.
void put_pixels(Bytes& out, const std::uint8_t* pixels, int begin, int n, bool run) {
  if (run) {
    out.push_back(pixels[begin]);
  } else {
    out.insert(out.end(), pixels + begin, pixels + begin + n);
  }
}

void put_brun_token(LineRecord& line, const std::uint8_t* pixels, Token token) {
  for (int done = 0; done < token.length;) {
    const int n = std::min(token.length - done, token.run ? kBrunMaxRun : kBrunMaxLiteral);
    put_size(line.out(), token.run ? n : -n);
    put_pixels(line.out(), pixels, token.begin + done, n, token.run);
    line.count_packet();
    done += n;
  }
}

void put_brun_line(Bytes& out, const std::uint8_t* pixels) {
  LineRecord line(out);
  for (const Token& token : tokenize(pixels, 0, kWidth, kBrunRule)) put_brun_token(line, pixels, token);
  // Every run but a line's last covers at least 3 pixels and only literals lie between
  // runs, so a line of 320 pixels stays far below 255 packets.
  if (!line.close()) throw std::logic_error("fliwriter: BRUN line needs too many packets");
}

// Skips beyond one byte are reached through packets that only skip.
void put_lc_skip(LineRecord& line, int skip) {
  for (; skip > kMaxSkip; skip -= kMaxSkip) {
    put_u8(line.out(), kMaxSkip);
    put_size(line.out(), 0);
    line.count_packet();
  }
  put_u8(line.out(), skip);
}

// Writes token's packets; position is where the line's last packet ended.
void put_lc_token(LineRecord& line, const std::uint8_t* pixels, Token token, int& position) {
  for (int done = 0; done < token.length;) {
    const int n = std::min(token.length - done, token.run ? kLcMaxRun : kLcMaxLiteral);
    put_lc_skip(line, token.begin + done - position);
    put_size(line.out(), token.run ? -n : n);
    put_pixels(line.out(), pixels, token.begin + done, n, token.run);
    line.count_packet();
    done += n;
    position = token.begin + done;
  }
}

struct Span {
  int begin;
  int end;
};

std::vector<Span> changed_spans(const std::uint8_t* prev, const std::uint8_t* next) {
  std::vector<Span> spans;
  for (int x = 0; x < kWidth; ++x) {
    if (prev[x] == next[x]) continue;
    if (!spans.empty() && x - spans.back().end <= kMaxMergedGap) {
      spans.back().end = x + 1;
    } else {
      spans.push_back({x, x + 1});
    }
  }
  return spans;
}

bool put_lc_line(Bytes& out, const std::uint8_t* prev, const std::uint8_t* next) {
  LineRecord line(out);
  int position = 0;
  for (const Span& span : changed_spans(prev, next)) {
    for (const Token& token : tokenize(next, span.begin, span.end, kLcRule)) {
      put_lc_token(line, next, token, position);
    }
  }
  return line.close();
}

const std::uint8_t* line_of(const Picture& picture, int y) { return picture.data() + y * kWidth; }

bool line_changed(const Picture& prev, const Picture& next, int y) {
  return !std::equal(line_of(prev, y), line_of(prev, y) + kWidth, line_of(next, y));
}

bool all_zero(const Picture& picture) {
  return std::all_of(picture.begin(), picture.end(), [](std::uint8_t p) { return p == 0; });
}

Bytes smaller(Bytes a, Bytes b) { return b.size() < a.size() ? std::move(b) : std::move(a); }

// A pixel chunk that draws the whole picture without looking at the display.
Bytes full_pixel_chunk(const Picture& picture) {
  if (all_zero(picture)) return chunk(kBlack, {});
  return smaller(chunk(kCopy, copy_body(picture)), chunk(kBrun, brun_body(picture)));
}

std::optional<Bytes> delta_pixel_chunk(const Picture& prev, const Picture& next) {
  require_picture(prev);
  require_picture(next);
  if (prev == next) return std::nullopt;
  Bytes best = full_pixel_chunk(next);
  if (auto lc = lc_body(prev, next)) best = smaller(std::move(best), chunk(kLc, *lc));
  return best;
}

}  // namespace

Bytes brun_body(const Picture& picture) {
  require_picture(picture);
  Bytes body;
  for (int y = 0; y < kHeight; ++y) put_brun_line(body, line_of(picture, y));
  return body;
}

std::optional<Bytes> lc_body(const Picture& prev, const Picture& next) {
  require_picture(prev);
  require_picture(next);
  int first = 0;
  while (first < kHeight && !line_changed(prev, next, first)) ++first;
  if (first == kHeight) return std::nullopt;
  int last = kHeight - 1;
  while (!line_changed(prev, next, last)) --last;

  Bytes body;
  put_u16(body, checked<std::uint16_t>(first));
  put_u16(body, checked<std::uint16_t>(last - first + 1));
  for (int y = first; y <= last; ++y) {
    if (!put_lc_line(body, line_of(prev, y), line_of(next, y))) return std::nullopt;
  }
  return body;
}

Bytes color_body_full(const Palette& palette) {
  require_palette(palette);
  Bytes body;
  put_u16(body, 1);
  put_u8(body, 0);
  put_u8(body, 0);  // a count of 0 stands for 256 colours
  append(body, palette);
  return body;
}

std::optional<Bytes> color_body_delta(const Palette& prev, const Palette& next) {
  require_palette(prev);
  require_palette(next);
  auto same = [&](int c) {
    return std::equal(prev.begin() + 3 * c, prev.begin() + 3 * c + 3, next.begin() + 3 * c);
  };
  Bytes packets;
  int count = 0;
  int position = 0;  // the index after the previous packet's last colour
  for (int c = 0; c < kColors;) {
    if (same(c)) {
      ++c;
      continue;
    }
    int end = c + 1;
    while (end < kColors && !same(end)) ++end;
    // c is at most 255, so the skip fits a byte; only c == 0 can give 256 colours.
    put_u8(packets, c - position);
    put_u8(packets, (end - c) & 0xFF);
    packets.insert(packets.end(), next.begin() + 3 * c, next.begin() + 3 * end);
    ++count;
    position = c = end;
  }
  if (count == 0) return std::nullopt;
  Bytes body;
  put_u16(body, checked<std::uint16_t>(count));
  append(body, packets);
  return body;
}

Bytes copy_body(const Picture& picture) {
  require_picture(picture);
  return picture;
}

Bytes chunk(std::uint16_t type, const Bytes& body) {
  Bytes out;
  put_u32(out, checked<std::uint32_t>(at(kChunkHeaderSize) + body.size()));
  put_u16(out, type);
  append(out, body);
  return out;
}

Bytes frame(const std::vector<Bytes>& chunks) {
  Bytes data;
  for (const Bytes& c : chunks) append(data, c);
  return frame_raw(checked<std::uint32_t>(at(kFrameHeaderSize) + data.size()), kFrameMagic,
                   checked<std::int16_t>(chunks.size()), data);
}

Bytes frame_raw(std::uint32_t size, std::uint16_t type, std::int16_t chunk_count, const Bytes& data) {
  Bytes out;
  put_u32(out, size);
  put_u16(out, type);
  put_u16(out, static_cast<std::uint16_t>(chunk_count));
  out.resize(at(kFrameHeaderSize), 0);
  append(out, data);
  return out;
}

Bytes empty_frame() { return frame({}); }

Bytes header(std::int16_t frame_count, std::uint16_t speed, std::uint32_t file_size) {
  Bytes out;
  put_u32(out, file_size);
  put_u16(out, kFileMagic);
  put_u16(out, static_cast<std::uint16_t>(frame_count));
  put_u16(out, kWidth);
  put_u16(out, kHeight);
  put_u16(out, 8);  // bits per pixel
  out.resize(16, 0);
  put_u16(out, speed);
  out.resize(at(kFileHeaderSize), 0);
  return out;
}

Bytes delta_frame(const Picture& prev, const Palette& prev_pal, const Picture& next,
                  const Palette& next_pal) {
  std::vector<Bytes> chunks;
  if (auto colors = color_body_delta(prev_pal, next_pal)) chunks.push_back(chunk(kColor, *colors));
  if (auto pixels = delta_pixel_chunk(prev, next)) chunks.push_back(std::move(*pixels));
  return frame(chunks);
}

Bytes first_frame(const Picture& picture, const Palette& palette) {
  require_picture(picture);
  return frame({chunk(kColor, color_body_full(palette)), full_pixel_chunk(picture)});
}

Bytes animation(const std::vector<Picture>& pictures, const std::vector<Palette>& palettes,
                std::uint16_t speed) {
  if (pictures.empty() || pictures.size() != palettes.size()) {
    throw std::invalid_argument("fliwriter: an animation needs one palette per picture, at least one");
  }
  std::vector<Bytes> frames{first_frame(pictures.front(), palettes.front())};
  for (std::size_t i = 1; i < pictures.size(); ++i) {
    frames.push_back(delta_frame(pictures[i - 1], palettes[i - 1], pictures[i], palettes[i]));
  }
  // The ring frame: looping playback reaches frame 1's picture again through it.
  frames.push_back(delta_frame(pictures.back(), palettes.back(), pictures.front(), palettes.front()));

  std::size_t size = at(kFileHeaderSize);
  for (const Bytes& f : frames) size += f.size();
  Bytes file = header(checked<std::int16_t>(pictures.size()), speed, checked<std::uint32_t>(size));
  for (const Bytes& f : frames) append(file, f);
  return file;
}

}  // namespace fliwriter
