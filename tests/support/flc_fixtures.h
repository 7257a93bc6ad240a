// Small FLC fixtures written out byte by byte, each with the pixels and colours that reading it
// must give, worked out by hand from the file format and not by any of vumo's own code: so a
// misreading shared by the writer and a reader still shows. They are meant for the tests of
// every reader of FLC files.
//
// Two tables:
// - chunk_cases(): one chunk body, its type, a picture size and the picture before it; what the
//   picture (and the colours) must be after it, and whether the chunk reads whole or is damage;
// - file_cases(): whole small files; each frame that must be shown (the ring frame last when it
//   is reached), then what the next read must give: nothing more to check, "File too short",
//   "File internally damaged", or the file refused at open with the field named.
//
// Expected colours are 8-bit (COLOR_64's widened as v << 2 | v >> 4 of its low 6 bits); only the
// colours listed are checked, since those before the first colour chunk are the VGA's power-on
// colours. An empty `after` picture is not checked (a damaged chunk may have drawn some of it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expected_bytes.h"

namespace flc_fixtures {

using Bytes = std::vector<std::uint8_t>;

// What reading a chunk or the next frame gives.
enum class Outcome {
    kShown,          // read whole (or, for a file, nothing more to check)
    kFileTooShort,   // "File too short"
    kDamaged,        // "File internally damaged"
    kRefusedAtOpen,  // refused at open, the message naming `field`
};

struct Colour {
    int index;
    std::uint8_t r, g, b;
};

struct ChunkCase {
    const char* name;
    std::uint16_t type;
    int width, height;
    Bytes before;                 // the picture before the chunk; empty: every pixel colour 0
    Bytes body;                   // the chunk's body, without its 6-byte header
    Bytes after;                  // the picture after it; empty: not checked
    std::vector<Colour> colours;  // colours the chunk must set
    std::vector<int> untouched;   // colours it must leave as they were
    Outcome outcome;
};

struct Frame {
    Bytes picture;
    std::vector<Colour> colours;  // colours that must hold once this frame is shown
};

struct FileCase {
    const char* name;
    Bytes bytes;
    int width, height;
    std::uint32_t speed_ms;
    int frame_count;            // the header's, the ring frame not counted
    std::vector<Frame> frames;  // shown in this order: frames 1..N, then the ring frame if listed
    Outcome then;               // what reading the frame after the last listed gives
    const char* field;          // for kRefusedAtOpen: words the message holds ("width", "frame 1", ...)
};

using testing_support::cat;
using testing_support::hex;  // "01 02 0A" as bytes

// n pixels of value i % modulus + first, i from 0: for bodies too long to write out.
inline Bytes counting(int n, int modulus = 256, int first = 0)
{
    Bytes out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(i % modulus + first));
    return out;
}

inline Bytes le16(unsigned v)
{
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)};
}
inline Bytes le32(std::uint32_t v) { return cat({le16(v & 0xFFFF), le16(v >> 16)}); }

// 3 x 2 of colours 0xB0..0xB5: a picture to draw over, so that untouched pixels show.
inline Bytes b_picture() { return hex("B0 B1 B2  B3 B4 B5"); }

inline std::vector<ChunkCase> chunk_cases()
{
    using O = Outcome;
    return {
        // clang-format off
      // ---- COLOR_256 (4): packets of a skip byte, a count byte (0 is 256) and 8-bit triples ----
      {"COLOR_256: skips count from the end of the packet before", 4, 1, 1, {},
       hex("02 00   01 02  10 20 30  40 50 60   03 01  FF 00 80"), {},
       {{1, 0x10, 0x20, 0x30}, {2, 0x40, 0x50, 0x60}, {6, 0xFF, 0x00, 0x80}}, {0, 3, 4, 5, 7}, O::kShown},
      {"COLOR_256: a count of 0 is all 256 colours", 4, 1, 1, {},
       cat({hex("01 00   00 00"), [] {
              Bytes rgb;
              for (int i = 0; i < 256; ++i) {
                rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(i ^ 0x55)});
              }
              return rgb;
            }()}),
       {}, {{0, 0x00, 0xFF, 0x55}, {128, 0x80, 0x7F, 0xD5}, {255, 0xFF, 0x00, 0xAA}}, {}, O::kShown},
      {"COLOR_256: the last colour is 255, nothing wraps to 0", 4, 1, 1, {},
       hex("01 00   FF 02  AA BB CC  DD EE FF"), {}, {{255, 0xAA, 0xBB, 0xCC}}, {0}, O::kShown},
      {"COLOR_256: a body that ends inside a packet keeps what it set", 4, 1, 1, {},
       hex("01 00   00 03  11 22 33  44 55 66  77"), {}, {{0, 0x11, 0x22, 0x33}, {1, 0x44, 0x55, 0x66}}, {3},
       O::kShown},

      // ---- COLOR_64 (11): the same packets, 6-bit components ----
      {"COLOR_64: widened to 8 bits, high bits of a component dropped", 11, 1, 1, {},
       hex("01 00   00 02  3F 00 20  41 FF 01"), {}, {{0, 0xFF, 0x00, 0x82}, {1, 0x04, 0xFF, 0x04}}, {2},
       O::kShown},

      // ---- BLACK (13) and COPY (16) ----
      {"BLACK: every pixel colour 0", 13, 3, 2, b_picture(), {}, hex("00 00 00  00 00 00"), {}, {}, O::kShown},
      {"COPY: the whole picture, rows from the top", 16, 3, 2, b_picture(), hex("01 02 03  04 05 06"),
       hex("01 02 03  04 05 06"), {}, {}, O::kShown},
      {"COPY: a pad byte after the picture is not a pixel", 16, 3, 1, hex("B0 B1 B2"), hex("01 02 03  00"),
       hex("01 02 03"), {}, {}, O::kShown},
      {"COPY: a short body keeps what it drew", 16, 3, 2, b_picture(), hex("01 02 03  04"),
       hex("01 02 03  04 B4 B5"), {}, {}, O::kShown},

      // ---- BYTE_RUN (15): a count byte a line (ignored), then signed packets: + run, - literal ----
      {"BYTE_RUN: a run of 3 and a literal of 2; a run of 5", 15, 5, 2, {},
       hex("02  03 07  FE 01 02     01  05 09"), hex("07 07 07 01 02  09 09 09 09 09"), {}, {}, O::kShown},
      {"BYTE_RUN: the count byte is ignored, each line goes to its width", 15, 4, 2, {},
       hex("00  04 05     FF  02 01  FE 02 03"), hex("05 05 05 05  01 01 02 03"), {}, {}, O::kShown},
      {"BYTE_RUN: -128 is a literal of 128", 15, 128, 1, {}, cat({hex("01  80"), counting(128)}), counting(128), {},
       {}, O::kShown},
      {"BYTE_RUN: nothing past the last pixel", 15, 3, 1, {}, hex("01  05 07"), hex("07 07 07"), {}, {},
       O::kShown},
      {"BYTE_RUN: a body that ends inside a line keeps what it drew", 15, 3, 2, b_picture(), hex("01  02 07"),
       hex("07 07 B2  B3 B4 B5"), {}, {}, O::kShown},

      // ---- DELTA_FLI (12): first line, line count, then packets of skip and signed size: + literal, - run ----
      {"DELTA_FLI: a positive size is a literal, a negative one a run", 12, 4, 3, {},
       hex("01 00  01 00   02  01 02 05 06  00 FF 09"), hex("00 00 00 00  00 05 06 09  00 00 00 00"), {}, {},
       O::kShown},
      {"DELTA_FLI: -128 is a run of 128", 12, 130, 1, {}, hex("00 00  01 00   01  02 80 07"),
       cat({hex("00 00"), Bytes(128, 7)}), {}, {}, O::kShown},
      {"DELTA_FLI: the skip byte is unsigned", 12, 258, 1, {}, hex("00 00  01 00   01  FF 01 05"),
       cat({Bytes(255, 0), hex("05 00 00")}), {}, {}, O::kShown},
      {"DELTA_FLI: the first line is a word", 12, 2, 300, {}, hex("2B 01  01 00   01  00 FE 05"),
       cat({Bytes(598, 0), hex("05 05")}), {}, {}, O::kShown},
      {"DELTA_FLI: a packet past the right edge goes on into the next line", 12, 3, 2, b_picture(),
       hex("00 00  01 00   01  02 03 0A 0B 0C"), hex("B0 B1 0A  0B 0C B5"), {}, {}, O::kShown},
      {"DELTA_FLI: nothing past the last pixel", 12, 2, 1, hex("B0 B1"), hex("00 00  01 00   01  01 FD 05"),
       hex("B0 05"), {}, {}, O::kShown},

      // ---- DELTA_FLC (7): line records of words, packets of pixel pairs ----
      {"DELTA_FLC: a positive count copies words, a negative one repeats one word", 7, 6, 2, {},
       hex("02 00   01 00  00 01 0A 0B   01 00  02 FE 0C 0D"), hex("0A 0B 00 00 00 00  00 00 0C 0D 0C 0D"), {}, {},
       O::kShown},
      {"DELTA_FLC: a skip word (top bits 11) moves down -word lines", 7, 2, 4, {},
       hex("01 00   FD FF  01 00  00 01 07 08"), hex("00 00  00 00  00 00  07 08"), {}, {}, O::kShown},
      {"DELTA_FLC: skip words add up", 7, 2, 3, {}, hex("01 00   FF FF  FF FF  01 00  00 01 07 08"),
       hex("00 00  00 00  07 08"), {}, {}, O::kShown},
      {"DELTA_FLC: the last-pixel word (top bits 10) colours the last pixel of an odd width", 7, 3, 2, {},
       hex("01 00   05 80  01 00  00 01 01 02"), hex("01 02 05  00 00 00"), {}, {}, O::kShown},
      {"DELTA_FLC: a skip word, then the last-pixel word, then 0 packets", 7, 3, 2, {},
       hex("01 00   FF FF  09 80  00 00"), hex("00 00 00  00 00 09"), {}, {}, O::kShown},
      {"DELTA_FLC: a line of 0 packets is counted and ends at once", 7, 2, 2, {},
       hex("02 00   00 00   01 00  00 01 03 04"), hex("00 00  03 04"), {}, {}, O::kShown},
      {"DELTA_FLC: the skip byte is unsigned", 7, 258, 1, {}, hex("01 00   01 00  FF 01 05 06"),
       cat({Bytes(255, 0), hex("05 06 00")}), {}, {}, O::kShown},
      {"DELTA_FLC: a word past the right edge goes on into the next line", 7, 3, 2, b_picture(),
       hex("01 00   01 00  02 01 0A 0B"), hex("B0 B1 0A  0B B4 B5"), {}, {}, O::kShown},
      {"DELTA_FLC: nothing past the last pixel", 7, 3, 1, hex("B0 B1 B2"), hex("01 00   01 00  02 01 0A 0B"),
       hex("B0 B1 0A"), {}, {}, O::kShown},
      {"DELTA_FLC: the next line begins at column 0 of the line below", 7, 4, 2, Bytes(8, 0xB0),
       hex("02 00   01 00  02 01 01 02   01 00  00 01 03 04"), hex("B0 B0 01 02  03 04 B0 B0"), {}, {}, O::kShown},
      {"DELTA_FLC: a body that ends at a word keeps what it drew", 7, 3, 2, b_picture(),
       hex("01 00   01 00  00 02 01 02"), hex("01 02 B2  B3 B4 B5"), {}, {}, O::kShown},
      {"DELTA_FLC: a word with top bits 01 is damage", 7, 2, 2, {}, hex("01 00   00 40  00 00"), {}, {}, {},
       O::kDamaged},
      {"DELTA_FLC: top bits 01 after a line drawn is damage too", 7, 2, 2, {},
       hex("02 00   01 00  00 01 01 02   FF 7F"), {}, {}, {}, O::kDamaged},
        // clang-format on
    };
}

// ---- Whole files ------------------------------------------------------------------------------

// A field left at kAuto is worked out from the file's parts: size, oframe1 (past the lead) and
// oframe2 (past frame 1).
constexpr std::uint32_t kAuto = 0xFFFFFFFF;

struct HeaderFields {
    std::uint32_t size = kAuto;  // not to be trusted by a reader
    unsigned frames = 1, width = 2, height = 1, depth = 8;
    std::uint32_t speed_ms = 50;
    std::uint32_t oframe1 = kAuto, oframe2 = kAuto;
};

// The 128-byte header: size, 0xAF12, frames, width, height, depth, flags 3, speed, aspect 0:0,
// oframe1 at 80, oframe2 at 84.
inline Bytes flc_header(const HeaderFields& f)
{
    return cat({le32(f.size), hex("12 AF"), le16(f.frames), le16(f.width), le16(f.height), le16(f.depth), hex("03 00"),
                le32(f.speed_ms), Bytes(60, 0), le32(f.oframe1), le32(f.oframe2), Bytes(40, 0)});
}

// The header, the lead (a prefix chunk or nothing), then the frames.
inline Bytes flc_file(HeaderFields f, const Bytes& lead, const std::vector<Bytes>& frames)
{
    const Bytes body = cat(frames);
    const auto lead_size = static_cast<std::uint32_t>(lead.size());
    if (f.oframe1 == kAuto)
        f.oframe1 = 128 + lead_size;
    if (f.oframe2 == kAuto)
        f.oframe2 = 128 + lead_size + static_cast<std::uint32_t>(frames.front().size());
    if (f.size == kAuto)
        f.size = 128 + lead_size + static_cast<std::uint32_t>(body.size());
    return cat({flc_header(f), lead, body});
}

// A frame header (16 bytes) of the given size and chunk count, then the chunks.
inline Bytes flc_frame(std::uint32_t size, unsigned chunks, const Bytes& data, unsigned type = 0xF1FA)
{
    return cat({le32(size), le16(type), le16(chunks), Bytes(8, 0), data});
}

// The 2 x 1 picture 01 02 in colours 1 = (0A, 14, 1E) and 2 = (FF, 80, 00): frame 1 of most
// files below, 16 + 16 + 8 = 40 bytes.
inline Bytes frame_12()
{
    return flc_frame(40, 2, hex("10 00 00 00  04 00   01 00  01 02  0A 14 1E  FF 80 00     08 00 00 00  10 00  01 02"));
}
inline Frame shown_12() { return {hex("01 02"), {{1, 0x0A, 0x14, 0x1E}, {2, 0xFF, 0x80, 0x00}}}; }

// Frame 2: pixels 01 03 by DELTA_FLC (8 bytes of body), 16 + 14 = 30 bytes.
inline Bytes frame_13() { return flc_frame(30, 1, hex("0E 00 00 00  07 00   01 00  01 00  00 01 01 03")); }
inline Frame shown_13() { return {hex("01 03"), {{1, 0x0A, 0x14, 0x1E}, {2, 0xFF, 0x80, 0x00}}}; }

// The ring frame after frame_13: back to 01 02, 30 bytes.
inline Bytes ring_12() { return flc_frame(30, 1, hex("0E 00 00 00  07 00   01 00  01 00  00 01 01 02")); }

inline Bytes empty_frame() { return flc_frame(16, 0, {}); }

// A prefix chunk of 24 bytes: a frame-like header of type 0xF100, no chunks, 8 bytes of settings.
inline Bytes prefix() { return cat({le32(24), hex("00 F1  00 00"), Bytes(8, 0), hex("53 45 54 54 49 4E 47 53")}); }

inline std::vector<FileCase> file_cases()
{
    using O = Outcome;
    HeaderFields two;
    two.frames = 2;
    HeaderFields one;
    auto with = [](HeaderFields f, auto change) {
        change(f);
        return f;
    };
    const std::vector<Frame> two_frames = {shown_12(), shown_13(), shown_12()};
    const std::vector<Frame> one_frame = {shown_12(), shown_12()};
    const std::vector<Bytes> two_frame_data = {frame_12(), frame_13(), ring_12()};
    const std::vector<Bytes> one_frame_data = {frame_12(), empty_frame()};

    // 300 x 220: one COPY chunk of 66000 bytes, so its size (66006 = 0x101D6) needs more than 16 bits.
    const HeaderFields wide = with(one, [](HeaderFields& f) {
        f.width = 300;
        f.height = 220;
    });
    const Bytes wide_pixels = counting(66000, 251);
    const Bytes whole_frame_13 = frame_13();
    const Bytes cut_frame_13(whole_frame_13.begin(), whole_frame_13.begin() + 20);  // its header and 4 bytes

    return {
        // clang-format off
      {"two frames and the ring frame", flc_file(two, {}, two_frame_data), 2, 1, 50, 2, two_frames, O::kShown, ""},
      {"a prefix chunk before frame 1, oframes past it", flc_file(two, prefix(), two_frame_data), 2, 1, 50, 2,
       two_frames, O::kShown, ""},
      {"oframes of 0: frame 1 at 128, frame 2 after it",
       flc_file(with(two, [](HeaderFields& f) { f.oframe1 = f.oframe2 = 0; }), {}, two_frame_data), 2, 1, 50, 2,
       two_frames, O::kShown, ""},
      {"oframes of 0 and a prefix chunk: frame 1 after the prefix",
       flc_file(with(two, [](HeaderFields& f) { f.oframe1 = f.oframe2 = 0; }), prefix(), two_frame_data), 2, 1, 50, 2,
       two_frames, O::kShown, ""},
      {"a size field that is wrong is not trusted",
       flc_file(with(two, [](HeaderFields& f) { f.size = 7; }), {}, two_frame_data), 2, 1, 50, 2, two_frames,
       O::kShown, ""},
      {"the speed is a long of milliseconds",
       flc_file(with(two, [](HeaderFields& f) { f.speed_ms = 0x00012345; }), {}, two_frame_data), 2, 1, 0x12345, 2,
       two_frames, O::kShown, ""},
      {"a depth of 0 reads as 8", flc_file(with(one, [](HeaderFields& f) { f.depth = 0; }), {}, one_frame_data), 2, 1,
       50, 1, one_frame, O::kShown, ""},
      {"a prefix chunk between frames is skipped by its size",
       flc_file(two, {}, {frame_12(), prefix(), frame_13(), ring_12()}), 2, 1, 50, 2, two_frames, O::kShown, ""},
      {"a padded chunk: the next starts at its start plus its size",
       // COPY of 2 pixels and 2 bytes more that look like a chunk's start, then COLOR_256.
       flc_file(one, {},
                {flc_frame(16 + 10 + 13, 2,
                           hex("0A 00 00 00  10 00  01 02  0E 00     0D 00 00 00  04 00  01 00  02 01  0A 0B 0C")),
                 empty_frame()}),
       2, 1, 50, 1, {{hex("01 02"), {{2, 0x0A, 0x0B, 0x0C}}}, {hex("01 02"), {}}}, O::kShown, ""},
      {"unknown chunks and a postage stamp are skipped by their size",
       flc_file(one, {},
                {flc_frame(16 + 21 + 10 + 8, 3,
                           cat({// PSTAMP: 1 x 3, translation 1, a COPY of its own that must not reach the picture
                                hex("15 00 00 00  12 00  01 00 03 00 01 00  09 00 00 00  10 00  0F 0F 0F"),
                                // type 0x5A5A, with a body that looks like the start of a chunk
                                hex("0A 00 00 00  5A 5A  06 00 00 00"),
                                hex("08 00 00 00  10 00  01 02")})),
                 empty_frame()}),
       2, 1, 50, 1, {{hex("01 02"), {}}, {hex("01 02"), {}}}, O::kShown, ""},
      {"COLOR_64 in an FLC file",
       flc_file(one, {},
                {flc_frame(16 + 13 + 8, 2, hex("0D 00 00 00  0B 00  01 00  05 01  3F 10 01    08 00 00 00  10 00  05 05")),
                 empty_frame()}),
       2, 1, 50, 1, {{hex("05 05"), {{5, 0xFF, 0x41, 0x04}}}, {hex("05 05"), {}}}, O::kShown, ""},
      {"chunk sizes of 32 bits",
       flc_file(wide, {}, {flc_frame(16 + 66006, 1, cat({le32(66006), hex("10 00"), wide_pixels})), empty_frame()}),
       300, 220, 50, 1, {{wide_pixels, {}}, {wide_pixels, {}}}, O::kShown, ""},
      {"a chunk size below 6 is damage",
       flc_file(one, {}, {flc_frame(16 + 8, 1, hex("04 00 00 00  10 00  01 02")), empty_frame()}), 2, 1, 50, 1, {},
       O::kDamaged, ""},
      {"a chunk that runs past its frame is damage",
       flc_file(one, {}, {flc_frame(16 + 8, 1, hex("09 00 00 00  10 00  01 02")), empty_frame()}), 2, 1, 50, 1, {},
       O::kDamaged, ""},
      {"a frame header of another type is damage; frame 1 stays shown",
       flc_file(two, {},
                {frame_12(), flc_frame(30, 1, hex("0E 00 00 00  07 00   01 00  01 00  00 01 01 03"), 0x1234), ring_12()}),
       2, 1, 50, 2, {shown_12()}, O::kDamaged, ""},
      {"the file ends inside frame 2: File too short after frame 1",
       flc_file(two, {}, {frame_12(), cut_frame_13}), 2, 1, 50, 2, {shown_12()},
       O::kFileTooShort, ""},
      // Frame 2 is where oframe2 says; a bad one fails only when playback gets there.
      {"an oframe2 outside the file fails only at frame 2",
       flc_file(with(two, [](HeaderFields& f) { f.oframe2 = 5000; }), {}, two_frame_data), 2, 1, 50, 2, {shown_12()},
       O::kDamaged, ""},
      {"width 0 is refused at open", flc_file(with(one, [](HeaderFields& f) { f.width = 0; }), {}, one_frame_data), 0,
       1, 50, 1, {}, O::kRefusedAtOpen, "width"},
      {"height 0 is refused at open", flc_file(with(one, [](HeaderFields& f) { f.height = 0; }), {}, one_frame_data),
       2, 0, 50, 1, {}, O::kRefusedAtOpen, "height"},
      {"a depth of 16 is refused at open", flc_file(with(one, [](HeaderFields& f) { f.depth = 16; }), {}, one_frame_data),
       2, 1, 50, 1, {}, O::kRefusedAtOpen, "bits a pixel"},
      {"an oframe1 outside the file is refused at open",
       flc_file(with(one, [](HeaderFields& f) { f.oframe1 = 5000; }), {}, one_frame_data), 2, 1, 50, 1, {},
       O::kRefusedAtOpen, "frame 1"},
      {"an oframe1 that is not at a frame is refused at open",
       flc_file(with(one, [](HeaderFields& f) { f.oframe1 = 130; }), {}, one_frame_data), 2, 1, 50, 1, {},
       O::kRefusedAtOpen, "frame 1"},
        // clang-format on
    };
}

}  // namespace flc_fixtures
