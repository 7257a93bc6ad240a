#include "webpexport.h"

#include <climits>

#include <webp/demux.h>

#include "outputfile.h"

namespace fliexport {

using toolsupport::OutputError;

namespace {

// Lossless effort from 0 (fastest) to 9 (smallest); the frames are small and mostly a few
// changed rectangles, so a middle level costs little and stores them well.
constexpr int kLosslessLevel = 3;

struct Data {
    WebPData data;
    Data() { WebPDataInit(&data); }
    ~Data() { WebPDataClear(&data); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
};

std::int64_t frame_count(const WebPData& data)
{
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (demuxer == nullptr)
        return 0;
    std::int64_t count = WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT);
    WebPDemuxDelete(demuxer);
    return count;
}

}  // namespace

WebpExport::WebpExport(const std::string& path, bool looping) : path_(path)
{
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config_) ||
        !WebPConfigLosslessPreset(&config_, kLosslessLevel) || !WebPPictureInit(&picture_))
        throw OutputError(path, "libwebp does not match the version it was built against");
    options.anim_params.loop_count = looping ? 0 : 1;
    // Every frame after the first is the change from the one before; a key frame now and then
    // only helps seeking, which an animation that plays through never does.
    options.kmax = 0;
    picture_.use_argb = 1;
    picture_.width = vumo::kWidth;
    picture_.height = vumo::kHeight;
    if (!WebPPictureAlloc(&picture_))
        throw OutputError(path, "out of memory");
    encoder_ = WebPAnimEncoderNew(vumo::kWidth, vumo::kHeight, &options);
    if (encoder_ == nullptr)
        throw OutputError(path, "out of memory");
}

WebpExport::~WebpExport()
{
    if (encoder_ != nullptr)
        WebPAnimEncoderDelete(encoder_);
    WebPPictureFree(&picture_);
}

void WebpExport::check(bool ok)
{
    if (!ok)
        throw OutputError(path_, WebPAnimEncoderGetError(encoder_));
}

void WebpExport::add(const vumo::Frame& frame, std::int64_t delay)
{
    for (int y = 0; y < vumo::kHeight; ++y) {
        std::uint32_t* row = picture_.argb + y * picture_.argb_stride;
        for (int x = 0; x < vumo::kWidth; ++x) {
            const std::uint8_t* rgb = &frame.colours[3u * frame.pixels[static_cast<std::size_t>(y * vumo::kWidth + x)]];
            row[x] = 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
        }
    }
    check(WebPAnimEncoderAdd(encoder_, &picture_, static_cast<int>(timestamp_), &config_) != 0);
    ++added_;
    // Timestamps are an int of milliseconds, about 24 days.
    timestamp_ += delay;
    if (timestamp_ > INT_MAX)
        throw OutputError(path_, "the animation lasts longer than a WebP file can say");
}

std::uintmax_t WebpExport::finish()
{
    check(WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(timestamp_), nullptr) != 0);
    Data assembled;
    check(WebPAnimEncoderAssemble(encoder_, &assembled.data) != 0);
    toolsupport::write_whole(path_, {assembled.data.bytes, assembled.data.size});
    // The encoder folds a frame equal to the one before into it; the file says how many it kept.
    pictures_.written = frame_count(assembled.data);
    pictures_.folded = added_ > pictures_.written ? added_ - pictures_.written : 0;
    return assembled.data.size;
}

}  // namespace fliexport
