#include "decoder/decoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "decoder/faultwords.h"
#include "decoder/flcreader.h"
#include "decoder/flireader.h"
#include "decoder/source.h"

namespace decoder {

struct Decoder::State {
    std::optional<Source> source;
    Kind kind = Kind::kFli;
    format::Code status = format::kNone;
    std::string message;  // where a failure needs more words than its code's message
    format::FileHeader header;
    int width = kFliWidth;
    int height = kFliHeight;
    int frame_count = 0;  // the header's facts, once it was taken
    std::uint32_t speed = 0;
    std::int64_t pause = 0;  // in the file's own unit
    std::int64_t total = 0;  // frames that all the passes hand out
    std::int64_t decoded = 0;
    std::int64_t first_frame = static_cast<std::int64_t>(format::kFileHeaderSize);
    std::int64_t second_frame = -1;  // where frame 2 begins, for each pass after the first
    std::int64_t after_last = -1;    // where frame frame_count ends, once it has been read
    std::optional<bool> ring;        // found when first asked
    bool open = false;               // the header was taken
    bool has_header = false;         // the file held a whole header
    WalkObserver* observer = nullptr;
    Frame frame;
    FliScreen fli;
    FlcScreen flc;

    State(std::optional<Source> opened, int passes);
    void open_fli();
    void open_flc();
    void fail(format::Code code, std::string words = {})
    {
        status = code;
        message = std::move(words);
    }
    int number_of(std::int64_t index) const { return index == 0 ? 1 : 2 + static_cast<int>((index - 1) % frame_count); }
    std::int64_t frame_end(std::int64_t at) const
    {
        return kind == Kind::kFli ? fli_frame_end(*source, at) : flc_frame_end(*source, at);
    }
    // Video memory is all colour 0 when the PC is switched on, and so is a FLC picture before
    // frame 1. Only the picture's own bytes are allocated, when frame 1 is read: opening a file
    // to learn its header's facts (and refuse it on them) holds no picture.
    void make_picture()
    {
        frame.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        fli.pixels = frame.pixels;
        flc.pixels = frame.pixels;
    }
    bool ring_frame_follows();
    bool go_to_second_frame();
    format::Code read_frame();
    void take_frame(std::int64_t index);
};

Decoder::State::State(std::optional<Source> opened, int passes) : source(std::move(opened))
{
    if (!source) {
        status = format::kNotFound;
        return;
    }
    std::span<const std::uint8_t> bytes = source->take(format::kFileHeaderSize);
    // A file too short for its header is not taken for a short one: it is not an animation at all.
    if (bytes.size() != format::kFileHeaderSize) {
        status = format::kWrongType;
        return;
    }
    header = format::read_file_header(bytes.first<format::kFileHeaderSize>());
    has_header = true;
    if (header.type == format::kFliType)
        open_fli();
    else if (header.type == format::kFlcType)
        open_flc();
    else
        status = format::kWrongType;
    if (status < 0)
        return;
    open = true;
    frame.width = width;
    frame.height = height;
    flc.width = width;
    flc.height = height;
    if (frame_count > 0)
        total = std::int64_t{frame_count} * (passes < 1 ? 1 : passes);
}

void Decoder::State::open_fli()
{
    kind = Kind::kFli;
    frame_count = header.fli_frame_count();
    speed = header.fli_speed();
    pause = format::fli_pause_clock_units(header.fli_speed());
}

void Decoder::State::open_flc()
{
    kind = Kind::kFlc;
    FlcLayout layout;
    Fault fault = check_flc_header(header, *source, layout);
    if (fault.code < 0) {
        fail(fault.code, std::move(fault.message));
        return;
    }
    width = header.width;
    height = header.height;
    frame_count = header.frames;
    speed = header.speed;
    pause = header.speed;
    first_frame = layout.first_frame;
    if (layout.second_frame != 0)
        second_frame = layout.second_frame;
    // A pipe reads on to frame 1; it cannot go back to a frame 1 that the header puts earlier.
    std::int64_t here = static_cast<std::int64_t>(format::kFileHeaderSize);
    if (source->position() >= 0 ? !source->seek(first_frame) : first_frame < here || !source->skip(first_frame - here))
        fail(format::kDamaged,
             format::message(format::kDamaged) + std::string(": frame 1 is not where the header says"));
}

// Walks frame headers from frame 1 on, through frame 2 where the header puts it, as far as
// frame_count frames, and tells whether a whole frame follows them.
bool Decoder::State::ring_frame_follows()
{
    std::int64_t at = frame_end(first_frame);
    if (at >= 0 && second_frame >= 0)
        at = second_frame;
    for (int number = 2; number <= frame_count && at >= 0; ++number)
        at = frame_end(at);
    return at >= 0 && frame_end(at) >= 0;
}

// Every pass after the first goes back to frame 2 once the ring frame has brought the picture back
// to frame 1, as the playback loop does; a FLC file also reads its frame 2 where its header says.
// Where the file cannot go back (a pipe), it reads on, as the player's seek would fail and be
// ignored. False where a FLC header's frame 2 lies outside the file.
bool Decoder::State::go_to_second_frame()
{
    if (second_frame < 0)
        return true;
    std::int64_t length = source->length();
    if (kind == Kind::kFlc && length >= 0 && second_frame >= length)
        return false;
    source->seek(second_frame);
    return true;
}

format::Code Decoder::State::read_frame()
{
    if (kind == Kind::kFli)
        return read_fli_frame(*source, fli, observer);
    Fault fault = read_flc_frame(*source, flc, observer);
    if (fault.code < 0)
        message = std::move(fault.message);
    return fault.code;
}

void Decoder::State::take_frame(std::int64_t index)
{
    frame.index = index;
    frame.number = number_of(index);
    frame.pass = static_cast<int>(index / frame_count);
    frame.ring = frame.number == frame_count + 1;
    if (kind == Kind::kFli && fli.colours_changed) {
        frame.colours = format::expand_colours(fli.dac);
        frame.colour_map = fli.map;
        fli.colours_changed = false;
    } else if (kind == Kind::kFlc && flc.colours_changed) {
        frame.colours = flc.colours;
        flc.colours_changed = false;
    }
    std::int64_t release = index * pause;
    if (kind == Kind::kFli) {
        frame.release_clock_units = release;
        frame.release_milliseconds = std::llround(format::kClockUnit.seconds(release) * 1000.0);
        frame.release_seconds = format::kClockUnit.seconds(release);
    } else {
        frame.release_milliseconds = release;
        frame.release_clock_units = std::llround(format::kMillisecond.seconds(release) / format::kClockUnit.seconds(1));
        frame.release_seconds = format::kMillisecond.seconds(release);
    }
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

Decoder Decoder::open_reader(ReadFunction read, int passes)
{
    return Decoder(std::make_unique<State>(Source::of_reader(std::move(read)), passes));
}

format::Code Decoder::status() const { return state_->status; }

const char* Decoder::message() const
{
    return state_->message.empty() ? format::message(state_->status) : state_->message.c_str();
}

Kind Decoder::kind() const { return state_->kind; }
int Decoder::width() const { return state_->width; }
int Decoder::height() const { return state_->height; }
int Decoder::frame_count() const { return state_->frame_count; }
std::uint32_t Decoder::speed() const { return state_->speed; }
std::int64_t Decoder::pause() const { return state_->pause; }
format::TimeUnit Decoder::time_unit() const
{
    return state_->kind == Kind::kFli ? format::kClockUnit : format::kMillisecond;
}
std::int64_t Decoder::frames_decoded() const { return state_->decoded; }
const format::FileHeader* Decoder::header() const { return state_->has_header ? &state_->header : nullptr; }
void Decoder::observe(WalkObserver* observer)
{
    State& s = *state_;
    s.observer = observer;
    // A prefix chunk before the frame 1 that oframe1 points at is not on the walk: told here, once.
    if (observer && s.open && s.kind == Kind::kFlc && s.decoded == 0)
        tell_prefixes(*s.source, std::int64_t{format::kFileHeaderSize}, s.first_frame, *observer);
}

PixelAspect Decoder::pixel_aspect() const
{
    const State& s = *state_;
    // A VGA monitor shows 320 x 200 at 4:3: six pixels across are as long as five down.
    constexpr PixelAspect kMode13h{6, 5};
    if (s.kind == Kind::kFlc && s.header.aspect_dx != 0 && s.header.aspect_dy != 0)
        return {s.header.aspect_dx, s.header.aspect_dy};
    if (s.width == kFliWidth && s.height == kFliHeight)
        return kMode13h;
    return {1, 1};
}

bool Decoder::has_ring_frame()
{
    State& s = *state_;
    if (!s.ring) {
        // A file whose header was refused is not open; there is nothing to look at.
        if (!s.open || s.frame_count <= 0)
            s.ring = false;
        else if (s.after_last >= 0)
            s.ring = s.frame_end(s.after_last) >= 0;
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
    if (index == 0)
        s.make_picture();
    if (index > 0 && (index - 1) % s.frame_count == 0 && !s.go_to_second_frame()) {
        tell_fault(s.observer, format::kDamaged, s.second_frame, [&] {
            return "is not where the header says: it says byte " + grouped(s.second_frame) + ", the file ends at " +
                   grouped(s.source->length());
        });
        s.fail(format::kDamaged,
               format::message(format::kDamaged) + std::string(": frame 2 is not where the header says"));
        return nullptr;
    }
    format::Code result = s.read_frame();
    if (result < 0) {
        s.status = result;
        return nullptr;
    }
    if (index == 0 && s.second_frame < 0)
        s.second_frame = s.source->position();
    // With one frame, the ring frame is where every pass goes back to.
    if (index == s.frame_count - 1)
        s.after_last = s.frame_count == 1 ? s.second_frame : s.source->position();
    s.take_frame(index);
    ++s.decoded;
    return &s.frame;
}

std::optional<KeptState> Decoder::keep() const
{
    const State& s = *state_;
    std::int64_t offset = s.source->position();
    if (s.status < 0 || s.decoded == 0 || offset < 0)
        return std::nullopt;
    KeptState kept;
    kept.next_offset = offset;
    kept.decoded = s.decoded;
    kept.frame = s.frame;
    kept.dac = s.fli.dac;
    kept.map = s.fli.map;
    return kept;
}

const Frame* Decoder::resume(const KeptState& kept)
{
    State& s = *state_;
    if (!s.open || kept.frame.pixels.size() != s.frame.pixels.size() || !s.source->seek(kept.next_offset))
        return nullptr;
    s.status = format::kNone;
    s.message.clear();
    s.decoded = kept.decoded;
    s.frame.index = kept.frame.index;
    s.frame.number = kept.frame.number;
    s.frame.pass = kept.frame.pass;
    s.frame.ring = kept.frame.ring;
    // The screens decode onto the frame's own pixels, so those are copied in place.
    std::copy(kept.frame.pixels.begin(), kept.frame.pixels.end(), s.frame.pixels.begin());
    s.frame.colours = kept.frame.colours;
    s.frame.colour_map = kept.frame.colour_map;
    s.frame.release_clock_units = kept.frame.release_clock_units;
    s.frame.release_milliseconds = kept.frame.release_milliseconds;
    s.frame.release_seconds = kept.frame.release_seconds;
    s.fli.dac = kept.dac;
    s.fli.map = kept.map;
    s.fli.colours_changed = false;
    s.flc.colours = kept.frame.colours;
    s.flc.colours_changed = false;
    return &s.frame;
}

}  // namespace decoder
