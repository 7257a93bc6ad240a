#include "decoder/decoder.h"

#include <utility>

#include "decoder/flireader.h"
#include "decoder/source.h"

namespace decoder {

struct Decoder::State {
    std::optional<Source> source;
    format::Code status = format::kNone;
    format::FileHeader header;
    int frame_count = 0;
    std::int64_t pause = 0;
    std::int64_t total = 0;  // frames that all the passes hand out
    std::int64_t decoded = 0;
    std::int64_t second_frame = -1;  // where frame 2 begins, for each pass after the first
    std::int64_t after_last = -1;    // where frame frame_count ends, once it has been read
    std::optional<bool> ring;        // found when first asked
    bool open = false;               // the header was taken
    Frame frame;
    FliScreen screen;

    State(std::optional<Source> opened, int passes);
    int number_of(std::int64_t index) const
    {
        return index == 0 ? 1 : 2 + static_cast<int>((index - 1) % frame_count);
    }
    bool ring_frame_follows();
    void take_frame(std::int64_t index);
};

Decoder::State::State(std::optional<Source> opened, int passes) : source(std::move(opened))
{
    frame.width = kFliWidth;
    frame.height = kFliHeight;
    // Video memory is all colour 0 when the PC is switched on.
    frame.pixels.assign(std::size_t{kFliWidth} * kFliHeight, 0);
    screen.pixels = frame.pixels;
    if (!source) {
        status = format::kNotFound;
        return;
    }
    status = read_fli_header(*source, header);
    if (status < 0)
        return;
    open = true;
    frame_count = header.fli_frame_count();
    pause = format::fli_pause_clock_units(header.fli_speed());
    if (frame_count > 0)
        total = std::int64_t{frame_count} * (passes < 1 ? 1 : passes);
}

// Walks frame headers from the first frame on, as far as frame_count frames, and tells whether a
// whole frame follows them.
bool Decoder::State::ring_frame_follows()
{
    std::int64_t at = static_cast<std::int64_t>(format::kFileHeaderSize);
    for (int number = 0; number <= frame_count && at >= 0; ++number)
        at = fli_frame_end(*source, at);
    return at >= 0;
}

void Decoder::State::take_frame(std::int64_t index)
{
    frame.index = index;
    frame.number = number_of(index);
    frame.pass = static_cast<int>(index / frame_count);
    frame.ring = frame.number == frame_count + 1;
    if (screen.colours_changed) {
        frame.colours = format::expand_colours(screen.dac);
        frame.colour_map = screen.map;
        screen.colours_changed = false;
    }
    frame.release_clock_units = index * pause;
    frame.release_seconds = format::kClockUnit.seconds(frame.release_clock_units);
}

Decoder::Decoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

Decoder Decoder::open_path(const std::string& path, int passes)
{
    return Decoder(std::make_unique<State>(Source::open_path(path), passes));
}

Decoder Decoder::open_descriptor(int descriptor, int passes)
{
    return Decoder(std::make_unique<State>(Source::open_descriptor(descriptor), passes));
}

Decoder Decoder::open_bytes(std::vector<std::uint8_t> bytes, int passes)
{
    return Decoder(std::make_unique<State>(Source::of_bytes(std::move(bytes)), passes));
}

format::Code Decoder::status() const { return state_->status; }
Kind Decoder::kind() const { return Kind::kFli; }
int Decoder::width() const { return kFliWidth; }
int Decoder::height() const { return kFliHeight; }
int Decoder::frame_count() const { return state_->frame_count; }
std::uint16_t Decoder::speed() const { return state_->header.fli_speed(); }
std::int64_t Decoder::pause_clock_units() const { return state_->pause; }
format::TimeUnit Decoder::time_unit() const { return format::kClockUnit; }
std::int64_t Decoder::frames_decoded() const { return state_->decoded; }

bool Decoder::has_ring_frame()
{
    State& s = *state_;
    if (!s.ring) {
        // A file whose header was refused is not open; there is nothing to look at.
        if (!s.open || s.frame_count <= 0)
            s.ring = false;
        else if (s.after_last >= 0)
            s.ring = fli_frame_end(*s.source, s.after_last) >= 0;
        else
            s.ring = s.ring_frame_follows();
    }
    return *s.ring;
}

const Frame* Decoder::next()
{
    State& s = *state_;
    if (s.status < 0 || s.decoded >= s.total)
        return nullptr;
    std::int64_t index = s.decoded;
    // As the playback loop does: every pass after the first goes back to frame 2 once the ring
    // frame has brought the picture back to frame 1. Where the file cannot go back (a pipe), it
    // reads on, as the player's seek would fail and be ignored.
    if (index > 0 && (index - 1) % s.frame_count == 0)
        s.source->seek(s.second_frame);
    format::Code result = read_fli_frame(*s.source, s.screen);
    if (result < 0) {
        s.status = result;
        return nullptr;
    }
    if (index == 0)
        s.second_frame = s.source->position();
    if (index == s.frame_count - 1)
        s.after_last = s.source->position();
    s.take_frame(index);
    ++s.decoded;
    return &s.frame;
}

}  // namespace decoder
