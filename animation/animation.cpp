#include "animation/animation.h"

#include <atomic>
#include <optional>

#include "animation/ringframe.h"
#include "display/picture.h"
#include "fli/errval.h"
#include "fli/flinext.h"
#include "fli/flirecs.h"
#include "fli/openfli.h"
#include "machine/headlesspc.h"
#include "pc/dosfile.h"
#include "pc/vgavars.h"
#include "player/flierr.h"

namespace vumo {

namespace {

// The playback loop's unit of speed, in clock units.
constexpr std::int32_t kClockUnitsPerSpeedUnit = 65;

// Held by the one Animation whose machine the library's routines reach.
std::atomic<bool> machine_taken{false};

Status status_of(Errval code) { return {code, fli_error_message(code)}; }

// Takes the machine for one Animation, or refuses: another Animation holds it, or a machine the
// caller made is installed (the library's memory is reached through the installed one).
class MachineLease {
public:
    MachineLease()
    {
        if (machine_taken.exchange(true))
            throw MachineInUse("vumo::Animation: another Animation is decoding in this process; one at a time");
        if (machine::installed() != nullptr) {
            machine_taken = false;
            throw MachineInUse("vumo::Animation: a machine of the caller's is installed; an Animation needs its own");
        }
    }
    ~MachineLease() { machine_taken = false; }
    MachineLease(const MachineLease&) = delete;
    MachineLease& operator=(const MachineLease&) = delete;
};

}  // namespace

struct Animation::State {
    MachineLease lease;  // first in, last out: the machine is gone before the lease ends
    machine::HeadlessPc pc;
    Status status = status_of(ERR_NONE);
    Dfile file = 0;
    int frame_count = 0;
    std::uint16_t speed = 0;
    std::int32_t pause = 0;
    std::int64_t total = 0;  // frames that all the passes hand out
    std::int64_t decoded = 0;
    std::int32_t second_frame = -1;   // where frame 2 begins, for each pass after the first
    std::int32_t after_last = -1;     // where frame frame_count ends, once it has been read
    std::optional<bool> ring;  // found when first asked
    Frame frame;

    State(const std::string& path, int passes);
    // Where a machine of the caller's has taken the primitives away, the machine's DOS closes
    // the file as it shuts down.
    ~State()
    {
        if (file > 0 && is_installed())
            dos_close(file);
    }
    Errval open(const std::string& path);
    bool is_installed() { return machine::installed() == &pc.machine(); }
    int number_of(std::int64_t index) const
    {
        return index == 0 ? 1 : 2 + static_cast<int>((index - 1) % frame_count);
    }
    void take_frame(std::int64_t index);
};

Animation::State::State(const std::string& path, int passes)
{
    zo_init_colors();
    Errval opened = open(path);
    if (opened < 0) {
        status = status_of(opened);
        return;
    }
    file = opened;
    if (frame_count > 0)
        total = std::int64_t{frame_count} * (passes < 1 ? 1 : passes);
}

Errval Animation::State::open(const std::string& path)
{
    // A name the machine cannot hold whole would name some other file: none such can be opened.
    if (path.find('\0') != std::string::npos || path.size() >= machine::kCommandLineSize)
        return ERR_NOT_FOUND;
    StackRecord header(sizeof(Flihead));
    Errval opened = fli_open(pc.put_text(path), header.at());
    if (opened < 0)
        return opened;
    auto head = far_load<Flihead>(header.at());
    frame_count = head.frame_count;
    speed = head.speed;
    pause = std::int32_t{speed} * kClockUnitsPerSpeedUnit;
    return opened;
}

void Animation::State::take_frame(std::int64_t index)
{
    frame.index = index;
    frame.number = number_of(index);
    frame.pass = static_cast<int>(index / frame_count);
    frame.ring = frame.number == frame_count + 1;
    far_read(zo_screen.p, frame.pixels);
    const machine::Palette& dac = pc.machine().dac().colors();
    for (std::size_t i = 0; i < dac.size(); ++i)
        frame.colours[i] = display::expand_component(dac[i]);
    far_read(zo_screen.cmap, frame.colour_map);
    frame.release_units = index * pause;
    frame.release_seconds = static_cast<double>(frame.release_units) * kSecondsPerClockUnit;
}

Animation::Animation(const std::string& path, int passes) : state_(std::make_unique<State>(path, passes)) {}

Animation::~Animation() = default;

Status Animation::status() const { return state_->status; }
int Animation::frame_count() const { return state_->frame_count; }
std::uint16_t Animation::speed() const { return state_->speed; }
std::int32_t Animation::pause_units() const { return state_->pause; }
double Animation::pause_seconds() const { return static_cast<double>(state_->pause) * kSecondsPerClockUnit; }
std::int64_t Animation::frames_decoded() const { return state_->decoded; }

bool Animation::has_ring_frame() const
{
    State& s = *state_;
    if (!s.ring) {
        if (s.file <= 0 || s.frame_count <= 0)
            s.ring = false;
        else if (!s.is_installed())
            throw MachineInUse("vumo::Animation: another machine was installed while this Animation was open");
        else if (s.after_last >= 0)
            s.ring = frame_after(s.file, s.after_last) >= 0;
        else
            s.ring = ring_frame_follows(s.file, s.frame_count);
    }
    return *s.ring;
}

const Frame* Animation::next()
{
    State& s = *state_;
    if (!s.status.ok() || s.decoded >= s.total)
        return nullptr;
    if (!s.is_installed())
        throw MachineInUse("vumo::Animation: another machine was installed while this Animation was decoding");
    std::int64_t index = s.decoded;
    // As the playback loop does: every pass after the first goes back to frame 2 once the ring
    // frame has brought the picture back to frame 1.
    if (index > 0 && (index - 1) % s.frame_count == 0)
        dos_seek(s.file, s.second_frame, DOS_SEEK_START);
    Errval result = fli_next_frame(s.file);
    if (result < 0) {
        s.status = status_of(result);
        return nullptr;
    }
    if (index == 0)
        s.second_frame = dos_tell(s.file);
    if (index == s.frame_count - 1)
        s.after_last = dos_tell(s.file);
    s.take_frame(index);
    ++s.decoded;
    return &s.frame;
}

}  // namespace vumo
