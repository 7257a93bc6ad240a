#include "animation/animation.h"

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

Animation::~Animation() = default;
Animation::Animation(Animation&&) noexcept = default;
Animation& Animation::operator=(Animation&&) noexcept = default;

Status Animation::status() const
{
    format::Code code = decoder_->status();
    return {code, format::message(code)};
}

Kind Animation::kind() const { return Kind::kFli; }
int Animation::width() const { return decoder_->width(); }
int Animation::height() const { return decoder_->height(); }
int Animation::frame_count() const { return decoder_->frame_count(); }
std::uint16_t Animation::speed() const { return decoder_->speed(); }
TimeUnit Animation::time_unit() const { return decoder_->time_unit(); }
std::int64_t Animation::pause_clock_units() const { return decoder_->pause_clock_units(); }
double Animation::pause_seconds() const { return decoder_->time_unit().seconds(decoder_->pause_clock_units()); }
bool Animation::has_colour_map() const { return true; }
bool Animation::has_ring_frame() const { return decoder_->has_ring_frame(); }
const Frame* Animation::next() { return decoder_->next(); }
std::int64_t Animation::frames_decoded() const { return decoder_->frames_decoded(); }

}  // namespace vumo
