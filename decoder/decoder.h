// The host's reader of animation files: a file's frames in playback order, decoded by the
// format's rules (format/) with no machine under them, exactly as vumo's player shows them:
// the same pictures, colours, release times and result codes, damaged files included.
//
// All of its state lives in the object: any number of decoders may be open at once, each used by
// one thread at a time. A decoder is movable; the frame it hands out stays where it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoder/frame.h"
#include "format/colour.h"
#include "decoder/walk.h"
#include "format/status.h"
#include "format/units.h"

namespace decoder {

// Which variant of the format a file is: FLI (type 0xAF11: 320 x 200, 6-bit colours, times in
// the player's clock units) or FLC (type 0xAF12: any size, 8-bit colours, milliseconds).
enum class Kind { kFli, kFlc };

// How a pixel is shaped on the screen: `across` pixels across are as long as `down` pixels down.
// Where a decoder stood after a frame it handed out: that frame, and everything that reading on
// from there needs (the picture and colours being decoded onto, and where the next frame begins),
// so that the same decoder can later go back there and read on exactly as it did.
struct KeptState {
    std::int64_t next_offset = 0;  // where the frame after it begins in the file
    std::int64_t decoded = 0;      // frames handed out, that one included
    Frame frame;                   // the frame as it was handed out
    format::Colours dac{};         // FLI: the colour registers (6 bits a component)
    format::Colours map{};         // FLI: the colour map as the file gave it
    std::size_t bytes() const { return frame.pixels.size() + sizeof(KeptState); }
};

struct PixelAspect {
    int across = 1;
    int down = 1;
    friend constexpr bool operator==(const PixelAspect&, const PixelAspect&) = default;
};

// Up to `count` bytes into `into`, how many it put there, 0 at the end (Source's read function).
using ReadFunction = std::function<std::size_t(std::uint8_t* into, std::size_t count)>;

class Decoder {
public:
    // Each opens a file for `passes` passes through the animation (1 when fewer are asked).
    // Failures are kept as the status: a file that cannot be opened or is not an animation gives
    // no frames.
    static Decoder open_path(const std::string& path, int passes = 1);
    // Reads a duplicate of `descriptor`: the caller keeps and closes its own.
    static Decoder open_descriptor(int descriptor, int passes = 1);
    static Decoder open_bytes(std::vector<std::uint8_t> bytes, int passes = 1);
    // Reads with `read` from where it stands, only as far as the frames need (see Source).
    static Decoder open_reader(ReadFunction read, int passes = 1);

    Decoder(Decoder&&) noexcept;
    Decoder& operator=(Decoder&&) noexcept;
    ~Decoder();

    // kNone until something failed, then that failure's code: the open's, or that of the frame
    // that could not be read (frames_decoded() were handed out before it).
    format::Code status() const;
    // The status's line of text: the player's message for the code, or where a FLC file's fault
    // needs more words (which header field), those. Lives as long as the decoder.
    const char* message() const;

    Kind kind() const;
    int width() const;
    int height() const;
    // The header's facts. frame_count is signed in a FLI file: 0 or less means no frames.
    int frame_count() const;
    // The header's speed as stored: FLI, units of 65 clock units (a word); FLC, milliseconds.
    std::uint32_t speed() const;
    // The pause between frames in time_unit(): FLI speed x 65 clock units, kept whole; FLC speed.
    std::int64_t pause() const;
    // The unit in which this file's times are exact: clock units for FLI, milliseconds for FLC.
    format::TimeUnit time_unit() const;
    // The shape of a pixel: FLC's header's where it gives one, 4:3 for a 320 x 200 picture, else square.
    PixelAspect pixel_aspect() const;
    // Whether a frame header with the frame type, whose frame lies wholly inside the file, follows
    // frame frame_count: the ring frame that looping needs.
    bool has_ring_frame();

    // The next frame in playback order: frames 1 to frame_count, then for each further pass the
    // ring frame and frames 2 to frame_count. Null after the last pass or once a frame has failed.
    // The frame stays valid, and in place, until the next call.
    const Frame* next();
    std::int64_t frames_decoded() const;

    // Where the decoder stands after the frame next() handed out last; nothing before the first
    // frame, or once a frame has failed.
    std::optional<KeptState> keep() const;
    // Goes back to a state that keep() gave on this same decoder, and returns its frame, which
    // stays valid until the next call; next() reads on from there. A failure seen since is
    // forgotten (reading on finds it again). Null where the file cannot be repositioned (a pipe).
    const Frame* resume(const KeptState& state);
    // For an inspector of files: the file header as stored, or null where the file is too short
    // for one; and an observer that each later next() tells its walk through the file (null for
    // none), which is told at once of any prefix chunk that oframe1 leaves out of the walk. The
    // observer must outlive its use.
    const format::FileHeader* header() const;
    void observe(WalkObserver* observer);

private:
    struct State;
    explicit Decoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace decoder
