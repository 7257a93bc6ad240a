// An animated GIF of the frames, exactly in the colours shown, in one table for the whole file
// where the colours fit (see GifPalette). Each frame after the first stores only the rectangle
// that changed, with what kept its colour in it left transparent where that is shorter; frames
// are encoded on several threads and written in order.
#pragma once

#include <memory>
#include <optional>

#include "framesink.h"
#include "gifimage.h"
#include "gifpalette.h"
#include "orderedwork.h"
#include "outputfile.h"

struct GifFileType;

namespace fliexport {

class GifExport final : public FrameSink {
public:
    // `looping` plays the animation for ever; otherwise once. `palette` has surveyed the
    // frames that will be added.
    GifExport(const std::string& path, bool looping, GifPalette palette);
    ~GifExport() override;

    void add(const vumo::Frame& frame, std::int64_t delay) override;
    std::uintmax_t finish() override;

private:
    struct Encoded {
        GifImage image;
        std::shared_ptr<const GifPicture> picture;
        std::int64_t delay = 0;
    };

    void start();
    void take(Encoded&& encoded);
    // The frame held back, written once it is known how long it lasts.
    void write_pending();
    void write_image(const GifImage& image, const GifPicture& picture, int delay);
    void check(int result);

    toolsupport::OutputFile file_;
    bool looping_;
    GifFileType* gif_ = nullptr;
    GifPalette palette_;
    std::shared_ptr<const GifPicture> last_;  // the last frame added, as the screen will show it
    std::optional<Encoded> pending_;
    LzwEncoder lzw_;  // for the frames that hold a picture up past the longest delay
    // Last, so that its threads have ended before anything they use goes.
    OrderedWork<Encoded> work_;
};

}  // namespace fliexport
