/*
 * Wraps a decoder::Decoder owned through a unique_ptr and forwards nearly every call to it. Each
 * way of opening, whether by path, descriptor, bytes or reader, builds its Decoder first and hands
 * it to an Animation, so position, status and frames live in the Decoder alone. Only the pause
 * queries compute something here, converting between the two time units.
 */
#include "animation/animation.h"

#include <cmath>
#include <utility>

#include "decoder/decoder.h"

namespace vumo {

Animation::Animation(const std::string& path, int passes)
    : decoder_(std::make_unique<decoder::Decoder>(decoder::Decoder::open_path(path, passes)))
{
}

Animation::Animation(std::unique_ptr<decoder::Decoder> decoder) : decoder_(std::move(decoder)) {}

Animation Animation::from_descriptor(int descriptor, int passes)
{
    return Animation(std::make_unique<decoder::Decoder>(decoder::Decoder::open_descriptor(descriptor, passes)));
}

Animation Animation::from_bytes(std::vector<std::uint8_t> bytes, int passes)
{
    return Animation(std::make_unique<decoder::Decoder>(decoder::Decoder::open_bytes(std::move(bytes), passes)));
}

Animation Animation::from_reader(ReadFunction read, int passes)
{
    return Animation(std::make_unique<decoder::Decoder>(decoder::Decoder::open_reader(std::move(read), passes)));
}

Animation::~Animation() = default;
// Moving passes on the pointer and leaves the Decoder at its address. The moved-from Animation
// holds null, so it may only be destroyed or assigned to.
Animation::Animation(Animation&&) noexcept = default;
Animation& Animation::operator=(Animation&&) noexcept = default;

Status Animation::status() const
{
    format::Code code = decoder_->status();
    return {code, decoder_->message()};
}

Kind Animation::kind() const { return decoder_->kind(); }
int Animation::width() const { return decoder_->width(); }
int Animation::height() const { return decoder_->height(); }
int Animation::frame_count() const { return decoder_->frame_count(); }
std::uint32_t Animation::speed() const { return decoder_->speed(); }
PixelAspect Animation::pixel_aspect() const { return decoder_->pixel_aspect(); }
TimeUnit Animation::time_unit() const { return decoder_->time_unit(); }
double Animation::pause_seconds() const { return decoder_->time_unit().seconds(decoder_->pause()); }
bool Animation::has_colour_map() const { return decoder_->kind() == Kind::kFli; }

std::int64_t Animation::pause_clock_units() const
{
    if (decoder_->kind() == Kind::kFli)
        return decoder_->pause();
    // Reached for FLC only: 40 ms is 0.040 s, which divided by 256 / 1,193,182 s gives 186.43, so
    // 186.
    return std::llround(pause_seconds() / kClockUnit.seconds(1));
}

std::int64_t Animation::pause_milliseconds() const
{
    if (decoder_->kind() == Kind::kFlc)
        return decoder_->pause();
    // For FLI, speed 5 is 325 clock units or 0.069729 s, giving 70.
    return std::llround(pause_seconds() * 1000.0);
}
bool Animation::has_ring_frame() const { return decoder_->has_ring_frame(); }
const Frame* Animation::next() { return decoder_->next(); }
std::int64_t Animation::frames_decoded() const { return decoder_->frames_decoded(); }

}  // namespace vumo
