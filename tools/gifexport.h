// An animated GIF of the frames, exactly in the colours shown: the first frame's colours are
// the global colour table, and every frame whose colours differ from it carries its own. The
// FLI's indices are kept; each frame after the first stores only the rectangle that changed.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "changedrect.h"
#include "framesink.h"
#include "outputfile.h"

struct GifFileType;

namespace fliexport {

class GifExport final : public FrameSink {
public:
    // `looping` plays the animation for ever; otherwise once.
    GifExport(const std::string& path, bool looping);
    ~GifExport() override;

    void add(const vumo::Frame& frame, std::int64_t delay) override;
    std::uintmax_t finish() override;
    Pictures pictures() const override { return pictures_; }

private:
    void start(const vumo::Frame& first);
    // The frame held back, written once it is known how long it lasts.
    void write_pending();
    void write_image(const Rect& rect, int delay);
    void check(int result);

    toolsupport::OutputFile file_;
    bool looping_;
    GifFileType* gif_ = nullptr;
    std::array<std::uint8_t, 3 * vumo::kColours> global_{};
    // The frame waiting to be written with its rectangle and delay; once it is, the screen
    // shows it, so the next frame's change is found against it.
    std::unique_ptr<vumo::Frame> pending_;
    Rect pending_rect_;
    std::int64_t pending_delay_ = 0;
    std::vector<std::uint8_t> line_;
    Pictures pictures_;
};

}  // namespace fliexport
