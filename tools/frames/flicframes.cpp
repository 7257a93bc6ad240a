// FLI and FLC frames 1 to N through the host decoder, with the colours the screen shows and the
// file's pause, so that a FLIC file can be written again as the other variant, at another pace or
// size, or without its damaged end.
#include <algorithm>

#include "animation/animation.h"
#include "tools/frames/framesource.h"
#include "tools/frames/inputerror.h"

namespace frames {

namespace {

class FlicFrames : public FrameSource {
public:
    FlicFrames(InputFile file, std::string name, bool keep_good)
        : name_(std::move(name)), keep_good_(keep_good), animation_(vumo::Animation::from_descriptor(fileno(file.get())))
    {
        if (!animation_.ok())
            throw InputError(name_, animation_.status().message);
        check_picture_size(name_, static_cast<std::uint64_t>(animation_.width()),
                           static_cast<std::uint64_t>(animation_.height()));
    }

    std::optional<Frame> next() override
    {
        const vumo::Frame* decoded = animation_.next();
        if (decoded == nullptr) {
            if (animation_.ok())
                return std::nullopt;
            std::string message = animation_.status().message;
            std::size_t failed = static_cast<std::size_t>(animation_.frames_decoded()) + 1;
            if (!keep_good_)
                throw frame_error(name_, failed, message);
            fault_ = "frame " + std::to_string(failed) + ": " + message;
            return std::nullopt;
        }
        Frame frame;
        frame.size = {decoded->width, decoded->height};
        frame.picture = decoded->pixels;
        frame.palette.assign(decoded->colours.begin(), decoded->colours.end());
        frame.duration_ms = static_cast<std::uint32_t>(std::clamp<std::int64_t>(animation_.pause_milliseconds(), 0,
                                                                               UINT32_MAX));
        if (animation_.kind() == vumo::Kind::kFli)
            frame.fli_speed = static_cast<std::uint16_t>(animation_.speed());
        return frame;
    }

private:
    std::string name_;
    bool keep_good_;
    vumo::Animation animation_;
};

}  // namespace

std::unique_ptr<FrameSource> flic_frames(InputFile file, const std::string& name, bool keep_good)
{
    return std::make_unique<FlicFrames>(std::move(file), name, keep_good);
}

}  // namespace frames
