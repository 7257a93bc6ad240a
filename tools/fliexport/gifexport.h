// An animated GIF of the frames, exactly in the colours shown, in one table for the whole file
// where the colours fit (see GifPalette). Each frame after the first stores only the rectangle
// that changed, with what kept its colour in it left transparent where that is shorter; frames
// are encoded on several threads and written in order.
//
// The table comes first in the file, so the frames are surveyed before anything is written:
// survey() takes every frame's change, counts its colours and already encodes it with the
// table as it stands then, keeping the codes while they fit a memory budget. Once the survey
// ends, the frames go out from what was kept, their codes read back and made again, wider,
// only where the table grew wider since. A file that did not fit is given again, decoded anew,
// through add().
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "tools/fliexport/framechange.h"
#include "tools/fliexport/framesink.h"
#include "tools/fliexport/gifimage.h"
#include "tools/fliexport/gifpalette.h"
#include "tools/fliexport/orderedjobs.h"
#include "tools/toolsupport/outputfile.h"

struct GifFileType;

namespace fliexport {

class GifExport final : public FrameSink {
public:
    // `looping` plays the animation for ever; otherwise once.
    // `key`, unless -1, is the colour index shown clear in every frame.
    // `threads` encode the frames; the survey keeps at most `kept_bytes` of their codes.
    GifExport(const std::string& path, bool looping, int key, unsigned threads, std::size_t kept_bytes);
    ~GifExport() override;

    // The survey: every frame that will be shown, in order, as a ChangeTracker makes them.
    void survey(const FrameChange& change);
    // Once surveyed: whether every frame was kept, so that finish() may follow at once; if not,
    // the frames are to be given again through add().
    bool kept_all();

    void add(const vumo::Frame& frame, std::int64_t delay) override;
    std::uintmax_t finish() override;
    Pictures pictures() const override { return pictures_; }

private:
    struct Job {
        GifRegion region;
        std::uint8_t corner = 0;  // the top left pixel, in the frame's table
        std::int64_t delay = 0;
        bool corner_clear = false;  // the top left pixel is the key
    };
    struct Encoded {
        GifImage image;
        std::shared_ptr<const GifTable> table;
        std::uint8_t corner = 0;
        std::int64_t delay = 0;
        bool corner_clear = false;
    };

    void start(int width, int height);
    GifRegion region_of(const FrameChange& change, std::shared_ptr<const GifTable> table, bool surveyed);
    void queue(Job&& job, const Rect& changed);
    void send(Job&& job);
    void send_batch();
    void take(Encoded&& encoded);
    void write_kept();
    // The frame held back, written once it is known how long it lasts.
    void write_pending();
    GifImage pixel_frame();
    void write_image(const GifImage& image, const GifTable& table, int delay);
    void check(int result);

    toolsupport::OutputFile file_;
    bool looping_;
    GifFileType* gif_ = nullptr;
    GifPalette palette_;
    std::size_t kept_bytes_;
    bool keeping_ = true;
    std::vector<Encoded> encoded_;  // kept from the survey
    std::size_t bytes_kept_ = 0;
    std::size_t colours_so_far_ = 0;
    std::array<std::uint8_t, 3 * vumo::kColours> first_colours_{};
    int width_ = 0, height_ = 0;
    ChangeTracker tracker_;
    // The last frame added, as the screen will show it, with its table.
    ChangedPicture shown_;
    std::shared_ptr<const GifTable> table_;
    int key_;
    // With a key, each frame is held until the next one says whether it must clear its rectangle.
    std::optional<Job> held_;
    Rect held_changed_;
    std::vector<Job> batch_;  // frames are handed to the threads a few at a time
    std::size_t batch_pixels_ = 0;
    std::size_t picture_pixels_ = 0;
    bool writing_ = false;    // results go to the file, no longer to encoded_
    std::optional<Encoded> pending_;
    Pictures pictures_;
    LzwEncoder lzw_;  // for the frames that hold a picture up past the longest delay
    // Last, so that its threads have ended before anything they use goes.
    OrderedJobs<std::vector<Encoded>> work_;
};

}  // namespace fliexport
