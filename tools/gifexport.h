// An animated GIF of the frames, exactly in the colours shown, in one table for the whole file
// where the colours fit (see GifPalette). Each frame after the first stores only the rectangle
// that changed, with what kept its colour in it left transparent where that is shorter; frames
// are encoded on several threads and written in order.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "framechange.h"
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
    // The same, from changes made of the frames in order (as by a ChangeTracker); `surveyed`
    // when the palette surveyed these very changes, so that every colour is in it.
    void add(const FrameChange& change, bool surveyed);
    std::uintmax_t finish() override;

private:
    struct Job {
        GifRegion region;
        std::uint8_t corner = 0;  // the top left pixel, in the frame's table
        std::int64_t delay = 0;
    };
    struct Encoded {
        GifImage image;
        std::shared_ptr<const GifTable> table;
        std::uint8_t corner = 0;
        std::int64_t delay = 0;
    };

    void start(int width, int height);
    GifRegion region_of(const FrameChange& change, bool surveyed);
    void send_batch();
    void take(Encoded&& encoded);
    // The frame held back, written once it is known how long it lasts.
    void write_pending();
    void write_image(const GifImage& image, const GifTable& table, int delay);
    void check(int result);

    toolsupport::OutputFile file_;
    bool looping_;
    GifFileType* gif_ = nullptr;
    GifPalette palette_;
    ChangeTracker tracker_;
    // The last frame added, as the screen will show it, with its table.
    ChangedPicture shown_;
    std::shared_ptr<const GifTable> table_;
    std::vector<Job> batch_;  // frames are handed to the threads a few at a time
    std::optional<Encoded> pending_;
    LzwEncoder lzw_;  // for the frames that hold a picture up past the longest delay
    // Last, so that its threads have ended before anything they use goes.
    OrderedWork<std::vector<Encoded>> work_;
};

}  // namespace fliexport
