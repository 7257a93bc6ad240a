// vumo's decoding API: the frames of a FLI animation exactly as vumo shows them, on the host.
//
//   vumo::Animation animation("walk.fli");
//   while (const vumo::Frame* frame = animation.next())
//       use(frame->pixels, frame->colours, frame->release_seconds);
//   if (!animation.ok())
//       std::puts(animation.status().message);
//
// An Animation boots a stand-in PC of its own and drives the playback library's own routines on
// it, so every decoding rule is the one the player follows. The library's routines reach one
// machine per process: an Animation owns it from its construction to its destruction. Making a
// second Animation (on any thread) while one lives, or making one while a machine of your own
// is installed, throws MachineInUse and leaves the first alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace vumo {

// The playback library's result code: 0 is success, each failure has its own negative code
// (the ERR_ names of fli/errval.h).
using Errval = std::int16_t;

struct Status {
    Errval code = 0;
    const char* message = "";  // the player's text for the code; never null, lives for the whole run
    bool ok() const { return code >= 0; }
};

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr int kPixels = kWidth * kHeight;
inline constexpr int kColours = 256;

// The frame clock counts 1/256 of a BIOS timer tick, and a tick is 65,536 cycles of the
// timer's 1,193,182 Hz input: one clock unit is 256 / 1,193,182 s, about 214.55 us.
inline constexpr double kSecondsPerClockUnit = 256.0 / 1'193'182.0;

struct Frame {
    std::int64_t index = 0;  // place in playback order: 0 for the first frame, counting on across passes
    int number = 0;          // the frame of the file: 1 to frame_count, or frame_count + 1 for the ring frame
    int pass = 0;            // 0 for frames 1 to frame_count; each later pass is the ring frame, then 2 on
    bool ring = false;       // the ring frame, which turns the last picture back into the first
    std::array<std::uint8_t, kPixels> pixels{};              // colour indices, rows of 320 from the top
    std::array<std::uint8_t, 3 * kColours> colours{};        // as the screen shows them: 8-bit r, g, b
    std::array<std::uint8_t, 3 * kColours> colour_map{};     // as the file gave them: r, g, b, normally 0-63
    std::int64_t release_units = 0;  // when playback releases it: index x the pause, in clock units
    double release_seconds = 0;
};

// Another Animation or machine holds the one machine that the library's routines reach.
class MachineInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Animation {
public:
    // Opens the FLI file at `path` for `passes` passes through the animation (1 when fewer are
    // asked). Failures are kept as the status: a file that cannot be opened or is not a FLI file
    // gives no frames. Throws MachineInUse (see the top of this file).
    explicit Animation(const std::string& path, int passes = 1);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // ERR_NONE until something failed, then the code and message of that failure: the open's,
    // or the frame's that could not be read (frames_decoded() were handed out before it).
    Status status() const;
    bool ok() const { return status().ok(); }

    // The header's facts. frame_count is signed in the file: 0 or less means no frames.
    int frame_count() const;
    std::uint16_t speed() const;  // the pause in units of 65 clock units, unsigned
    // speed x 65, as the playback loop computes it: in 32 bits, so slow files stay slow.
    std::int32_t pause_units() const;
    double pause_seconds() const;  // pause_units x 256 / 1,193,182
    // Whether a frame header with the frame type, whose frame lies wholly inside the file,
    // follows frame frame_count: the ring frame that looping needs. Looked for in the file when
    // first asked, so it throws MachineInUse as next() does.
    bool has_ring_frame() const;

    // The next frame in playback order: frames 1 to frame_count, then for each further pass the
    // ring frame and frames 2 to frame_count, as vumo plays a loop. Null after the last pass or
    // once a frame has failed (see status()). The frame stays valid until the next call.
    // Throws MachineInUse when a machine of the caller's has been installed since the open.
    const Frame* next();
    std::int64_t frames_decoded() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vumo
