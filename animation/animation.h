// vumo's decoding API: the frames of an animation file exactly as vumo shows them, on the host.
//
//   vumo::Animation animation("walk.fli");
//   while (const vumo::Frame* frame = animation.next())
//       use(frame->pixels, frame->colours, frame->release_seconds);
//   if (!animation.ok())
//       std::puts(animation.status().message);
//
// An Animation reads its file with the host's own calls and decodes it by the format's rules, the
// same rules that vumo's player follows, so its pictures, colours, times and result codes are the
// player's. All of its state is its own: any number of Animations may be open at once, on any
// threads, each used by one thread at a time. Animations are movable; a frame that next() handed
// out stays valid and in place across a move.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/frame.h"
#include "format/units.h"

namespace vumo {

// The result code: 0 is success, each failure has its own negative code (the ERR_ names of
// fli/errval.h).
using Errval = std::int16_t;

struct Status {
    Errval code = 0;
    // The player's text for the code, or for a fault of a FLC file that needs more words (which
    // header field, the size of a picture too large), those; never null, lives as long as the
    // Animation.
    const char* message = "";
    bool ok() const { return code >= 0; }
};

// Which variant of the format a file is. FLI: 320 x 200 pictures, 6-bit colours, times in clock
// units. FLC: pictures of any size, 8-bit colours, times in milliseconds.
using Kind = decoder::Kind;
// How a pixel is shaped: `across` pixels across are as long as `down` pixels down.
using PixelAspect = decoder::PixelAspect;

inline constexpr int kColours = 256;
// The size of every FLI picture. A reader of any file takes width() and height() instead.
inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr int kPixels = kWidth * kHeight;

// A unit of time as an exact fraction of a second: numerator / denominator s.
using TimeUnit = format::TimeUnit;
// The player's clock unit: 1/256 of a BIOS timer tick of 65,536 cycles of the timer's
// 1,193,182 Hz, so 256 / 1,193,182 s, about 214.55 us. FLI times are exact in it.
inline constexpr TimeUnit kClockUnit = format::kClockUnit;
// FLC times are exact in milliseconds.
inline constexpr TimeUnit kMillisecond = format::kMillisecond;

// One frame: its place in playback order (index, number, pass, ring), its picture (width x height
// colour indices in `pixels`, rows from the top), its colours as shown (`colours`, 8-bit r, g, b)
// and as the file gave them (`colour_map`, FLI only), and when it is released
// (`release_clock_units`, `release_milliseconds`, each exact where it is the file's own unit, and
// `release_seconds`).
using Frame = decoder::Frame;

class Animation {
public:
    // Opens the file at `path` for `passes` passes through the animation (1 when fewer are
    // asked). Failures are kept as the status: a file that cannot be opened or is not an
    // animation gives no frames. Nothing here throws but std::bad_alloc.
    explicit Animation(const std::string& path, int passes = 1);
    // The same from an open file descriptor, of which the Animation reads a duplicate: the caller
    // keeps its own and may close it at once. A regular file is read from its start.
    static Animation from_descriptor(int descriptor, int passes = 1);
    // The same from the bytes of a file, which the Animation keeps.
    static Animation from_bytes(std::vector<std::uint8_t> bytes, int passes = 1);
    // The same read with `read`, called as frames need bytes: up to `count` bytes into `into`,
    // returning how many, 0 at the end. It is read as a pipe, from where it stands, and only as
    // far as the frames need, so a stream that never ends costs no more than the frames taken.
    using ReadFunction = decoder::ReadFunction;
    static Animation from_reader(ReadFunction read, int passes = 1);

    ~Animation();
    Animation(Animation&&) noexcept;
    Animation& operator=(Animation&&) noexcept;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // ERR_NONE until something failed, then the code and message of that failure: the open's,
    // or the frame's that could not be read (frames_decoded() were handed out before it).
    Status status() const;
    bool ok() const { return status().ok(); }

    Kind kind() const;
    int width() const;  // of every picture, in pixels
    int height() const;
    // The header's facts. frame_count is signed in a FLI file: 0 or less means no frames; a FLC
    // file's is unsigned.
    int frame_count() const;
    // The header's speed as stored: FLI, the pause in units of 65 clock units (a word); FLC, the
    // pause in milliseconds.
    std::uint32_t speed() const;
    // The shape of a pixel on the screen: FLC's header's where it gives one; 6:5 for a 320 x 200
    // picture (shown at 4:3, as a VGA monitor shows mode 13h); otherwise square.
    PixelAspect pixel_aspect() const;

    // The unit in which this animation's times are exact: kClockUnit for FLI, kMillisecond for FLC.
    TimeUnit time_unit() const;
    // The pause between frames, exact in the file's own unit: FLI speed x 65 clock units, as the
    // playback loop computes it, kept whole, so slow files stay slow; FLC speed milliseconds. In
    // the other unit, the nearest whole count.
    std::int64_t pause_clock_units() const;
    std::int64_t pause_milliseconds() const;
    double pause_seconds() const;
    // Whether the file has its own colour map beside the colours shown (FLI: the player's colour
    // map, in Frame::colour_map; FLC: none).
    bool has_colour_map() const;
    // Whether a frame header with the frame type, whose frame lies wholly inside the file,
    // follows frame frame_count: the ring frame that looping needs. Looked for when first asked.
    bool has_ring_frame() const;

    // The next frame in playback order: frames 1 to frame_count, then for each further pass the
    // ring frame and frames 2 to frame_count, as vumo plays a loop. Null after the last pass or
    // once a frame has failed (see status()). The frame stays valid until the next call.
    const Frame* next();
    std::int64_t frames_decoded() const;

private:
    explicit Animation(std::unique_ptr<decoder::Decoder> decoder);
    std::unique_ptr<decoder::Decoder> decoder_;
};

}  // namespace vumo
