// An animated, lossless WebP of the frames in the colours shown, made by libwebp's animation
// encoder, which stores of each frame only the rectangle that changed.
#pragma once

#include <string>

#include <webp/encode.h>
#include <webp/mux.h>

#include "framesink.h"

namespace fliexport {

class WebpExport final : public FrameSink {
public:
    // `looping` plays the animation for ever; otherwise once.
    WebpExport(const std::string& path, bool looping);
    ~WebpExport() override;

    void add(const vumo::Frame& frame, std::int64_t delay) override;
    std::uintmax_t finish() override;
    Pictures pictures() const override { return pictures_; }

private:
    void check(bool ok);

    std::string path_;
    WebPAnimEncoder* encoder_ = nullptr;
    WebPConfig config_{};
    WebPPicture picture_{};
    std::int64_t timestamp_ = 0;  // ms from the start to the next frame
    std::int64_t added_ = 0;
    Pictures pictures_;
};

}  // namespace fliexport
