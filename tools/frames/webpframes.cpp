// WebP frames, lossy or lossless, still or animated, through libwebp's demuxer and its animation
// decoder, which composes each frame on the canvas as a browser does (alpha blending, disposal
// to transparent).
#include <cerrno>
#include <cstring>
#include <vector>

#include <webp/demux.h>

#include "tools/frames/framesource.h"
#include "tools/frames/inputerror.h"

namespace frames {

namespace {

// libwebp decodes from memory. A WebP file's size is a 32-bit field, so no good one is larger.
writer::Bytes whole_file(std::FILE* file, const std::string& name)
{
    // The 8 bytes are the RIFF tag and the size field itself, which the size does not count.
    constexpr std::size_t kMost = (std::size_t{1} << 32) + 8;
    writer::Bytes bytes;
    std::vector<std::uint8_t> block(1 << 16);
    // Read by blocks, as a pipe has no length to ask for; the limit is tested after each block, so
    // at most one block too many is held. A count of 0 means the end or an error, which ferror
    // tells apart.
    while (std::size_t n = std::fread(block.data(), 1, block.size(), file)) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        if (bytes.size() > kMost)
            throw InputError(name, "is larger than any WebP file can be");
    }
    if (std::ferror(file))
        throw InputError(name, std::strerror(errno));
    return bytes;
}

struct DemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct DecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

class WebpFrames : public FrameSource {
public:
    // name_ is declared before bytes_ and so is already set when whole_file uses it; the parameter
    // has been moved from by then.
    WebpFrames(InputFile file, std::string name, Pixels pixels)
        : name_(std::move(name)), bytes_(whole_file(file.get(), name_)), pixels_(pixels)
    {
        data_ = {bytes_.data(), bytes_.size()};
        demux_.reset(WebPDemux(&data_));
        if (!demux_)
            throw InputError(name_, "damaged WebP: its chunks cannot be read");
        std::uint32_t width = WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_WIDTH);
        std::uint32_t height = WebPDemuxGetI(demux_.get(), WEBP_FF_CANVAS_HEIGHT);
        // Checked before the decoder is made, since that sets aside whole canvases of this size.
        check_picture_size(name_, width, height);
        size_ = {static_cast<int>(width), static_cast<int>(height)};
        animated_ = (WebPDemuxGetI(demux_.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0;
        count_ = WebPDemuxGetI(demux_.get(), WEBP_FF_FRAME_COUNT);
        if (pixels_ == Pixels::kDecoded) {
            WebPAnimDecoderOptions options;
            WebPAnimDecoderOptionsInit(&options);
            // Plain r, g, b, a with colours not multiplied by alpha.
            options.color_mode = MODE_RGBA;
            options.use_threads = 0;
            decoder_.reset(WebPAnimDecoderNew(&data_, &options));
            if (!decoder_)
                throw InputError(name_, "damaged WebP: it cannot be decoded");
        }
    }

    std::optional<Frame> next() override
    {
        if (done_ == count_)
            return std::nullopt;
        Frame frame;
        frame.size = size_;
        // Counted up first because libwebp numbers frames from 1, and 0 would ask for the last
        // one. With a count of 3, the calls ask for 1, 2 and 3, and the fourth returns nothing.
        ++done_;
        WebPIterator at;
        if (!WebPDemuxGetFrame(demux_.get(), static_cast<int>(done_), &at))
            throw frame_error(name_, done_, "damaged WebP: the frame cannot be found");
        // A still picture keeps the frame's default duration.
        if (animated_)
            frame.duration_ms = browser_duration_ms(static_cast<std::uint32_t>(at.duration));
        WebPDemuxReleaseIterator(&at);
        // The decoder steps by itself, one frame a call, and stays level with done_ because both
        // advance once here. Without decoding, the frame carries only its size and duration.
        if (pixels_ == Pixels::kDecoded) {
            std::uint8_t* canvas = nullptr;
            int timestamp = 0;
            if (!WebPAnimDecoderGetNext(decoder_.get(), &canvas, &timestamp))
                throw frame_error(name_, done_, "damaged WebP: the frame cannot be decoded");
            // The canvas belongs to the decoder, which draws the next frame over it, hence the
            // copy. It is the whole canvas, even where the frame covers only part of it.
            frame.rgba.assign(canvas, canvas + size_.pixels() * 4);
        }
        return frame;
    }

private:
    std::string name_;
    // data_ points into these bytes, and the demuxer and decoder read from them, so they must not
    // change or move. Being declared earlier, they are destroyed after both.
    writer::Bytes bytes_;
    Pixels pixels_;
    WebPData data_{};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux_;
    std::unique_ptr<WebPAnimDecoder, DecoderDeleter> decoder_;
    writer::PictureSize size_;
    bool animated_ = false;
    std::uint32_t count_ = 0, done_ = 0;
};

}  // namespace

// The file is read whole and closed before this returns, so a damaged container throws here, and a
// damaged frame only from next().
std::unique_ptr<FrameSource> webp_frames(InputFile file, const std::string& name, Pixels pixels)
{
    return std::make_unique<WebpFrames>(std::move(file), name, pixels);
}

}  // namespace frames
