#include "tools/frames/framesource.h"

namespace frames {

namespace {

// A PNG is one frame, read whole when it is asked for, and without times: a pass for the times
// need not read it at all.
class PngFrames : public FrameSource {
public:
    PngFrames(InputFile file, std::string name, Checksums checksums, Pixels pixels)
        : file_(std::move(file)), name_(std::move(name)), checksums_(checksums), pixels_(pixels)
    {
    }

    std::optional<Frame> next() override
    {
        if (!file_)
            return std::nullopt;
        InputFile file = std::move(file_);
        if (pixels_ == Pixels::kTimesOnly)
            return Frame{};
        return read_png_frame(file.get(), name_, checksums_);
    }

private:
    InputFile file_;
    std::string name_;
    Checksums checksums_;
    Pixels pixels_;
};

}  // namespace

std::unique_ptr<FrameSource> open_frames(const Input& input, const ReadSettings& settings, Pixels pixels)
{
    InputFile file = input.open();
    switch (input.kind()) {
    case InputKind::kPng: return std::make_unique<PngFrames>(std::move(file), input.path(), settings.checksums, pixels);
    case InputKind::kGif: return gif_frames(std::move(file), input.path(), pixels);
    case InputKind::kWebp: return webp_frames(std::move(file), input.path(), pixels);
    case InputKind::kFli:
    case InputKind::kFlc: break;
    }
    return flic_frames(std::move(file), input.path(), settings.keep_good);
}

}  // namespace frames
