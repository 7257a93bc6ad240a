// An animated, lossless WebP of the frames in the colours shown. Each frame after the first
// stores only the rectangle that changed, with what kept its colour left clear and the frame
// blended over the one before; frames are encoded on several threads by libwebp and muxed in
// order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <webp/encode.h>
#include <webp/mux.h>

#include "tools/fliexport/framechange.h"
#include "tools/fliexport/framesink.h"
#include "tools/fliexport/orderedjobs.h"
#include "tools/fliexport/webpframe.h"

namespace fliexport {

class WebpExport final : public FrameSink {
public:
    // `looping` plays the animation for ever; otherwise once.
    // `looping` plays the animation for ever; otherwise once. `key`, unless -1, is the colour
    // index shown clear in every frame.
    // `threads` encode the frames.
    WebpExport(const std::string& path, bool looping, int key, unsigned threads);
    ~WebpExport() override;

    void add(const vumo::Frame& frame, std::int64_t delay) override;
    std::uintmax_t finish() override;
    Pictures pictures() const override { return pictures_; }

private:
    struct Encoded {
        WebpImage image;
        std::uint32_t corner = 0;  // the top left pixel
        std::int64_t delay = 0;    // ms
    };
    struct Job {
        WebpRegion region;
        std::uint32_t corner = 0;
        std::int64_t delay = 0;
    };

    WebpRegion region_of(const FrameChange& change);
    void send_batch();
    void take(Encoded&& encoded);
    void push_pending();
    void push(const WebpImage& image, int duration);

    std::string path_;
    int key_;
    WebpEffort effort_;
    WebPMux* mux_ = nullptr;
    ChangeTracker tracker_;
    ChangedPicture shown_;
    std::vector<Job> batch_;
    std::size_t batch_pixels_ = 0;
    std::optional<Encoded> pending_;
    Pictures pictures_;
    std::int64_t elapsed_ = 0;  // ms up to the pending frame
    // Last, so that its threads have ended before anything they use goes.
    OrderedJobs<std::vector<Encoded>> work_;
};

}  // namespace fliexport
