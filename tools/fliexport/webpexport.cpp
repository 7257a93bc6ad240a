#include "tools/fliexport/webpexport.h"

#include <climits>
#include <utility>
#include <stdexcept>

#include "tools/toolsupport/outputfile.h"

namespace fliexport {

using toolsupport::OutputError;

namespace {

// Lossless effort from 0 (fastest) to 9 (smallest). The frames are mostly a few changed
// rectangles, which a middle level stores well at little cost; a frame that changes whole is
// also tried at libwebp's own default for lossless (method 4, quality 75).
constexpr int kQuickLevel = 3, kThoroughLevel = 6;
// A frame's duration holds 24 bits of milliseconds.
constexpr std::int64_t kLongestDuration = 0xFFFFFF;
// Frames are handed to the threads a few at a time: up to kBatch, or fewer once their areas
// add up to a quarter of the picture (their pixels are 4 bytes each, before and after), so that
// what a thread is handed stays inside kPicturesPerThread (jobshare.h).
constexpr std::size_t kBatch = 8;

// Frees libwebp's buffer on every way out of a scope, exceptions included. A copy would free the
// same buffer twice, so copying is deleted.
struct Data {
    WebPData data;
    Data() { WebPDataInit(&data); }
    ~Data() { WebPDataClear(&data); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
};

// Packs alpha, red, green and blue from the top byte down: 255, 128, 0 gives 0xFFFF8000. A key of
// -1 equals no index, so then every pixel is opaque.
std::uint32_t argb_of(const std::array<std::uint8_t, 3 * vumo::kColours>& colours, std::uint8_t index, int key)
{
    if (index == key)
        return 0;  // clear
    const std::uint8_t* rgb = &colours[3u * index];
    return 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
}

}  // namespace

WebpExport::WebpExport(const std::string& path, bool looping, int key, unsigned threads)
    : path_(path), key_(key), work_(threads, [this](std::vector<Encoded>&& encoded) {
          for (Encoded& e : encoded)
              take(std::move(e));
      })
{
    for (auto [config, level] : {std::pair{&effort_.quick, kQuickLevel}, std::pair{&effort_.thorough, kThoroughLevel}}) {
        if (!WebPConfigInit(config) || !WebPConfigLosslessPreset(config, level))
            throw OutputError(path, "libwebp does not match the version it was built against");
        // Under a clear pixel any colour will do, whichever stores best.
        config->exact = 0;
        config->thread_level = 1;
    }
    mux_ = WebPMuxNew();
    if (mux_ == nullptr)
        throw OutputError(path, "out of memory");
    WebPMuxAnimParams params{0xFFFFFFFFu, looping ? 0 : 1};
    if (WebPMuxSetAnimationParams(mux_, &params) != WEBP_MUX_OK)
        throw OutputError(path, "out of memory");
}

WebpExport::~WebpExport()
{
    if (mux_ != nullptr)
        WebPMuxDelete(mux_);
}

WebpRegion WebpExport::region_of(const FrameChange& change)
{
    WebpRegion region;
    region.first = shown_.empty();
    region.area = change.area;
    if (key_ >= 0) {
        // The whole picture: a frame that clears pixels is drawn whole in its rectangle, which
        // may reach past what changed.
        region.area = {0, 0, change.width, change.height};
        const auto& before = shown_.colours();
        if (!region.first)
            for (std::uint8_t p : shown_.pixels())
                region.before.push_back(argb_of(before, p, key_));
        shown_.apply(change);
        for (std::uint8_t p : shown_.pixels())
            region.after.push_back(argb_of(shown_.colours(), p, key_));
        return region;
    }
    // From an even corner, as WebP places frames: the pixels that this adds kept their colour.
    Rect& a = region.area;
    if (!region.first) {
        a.width += a.left % 2;
        a.height += a.top % 2;
        a.left -= a.left % 2;
        a.top -= a.top % 2;
    }
    auto area_of = [&](std::vector<std::uint32_t>& out) {
        out.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
        std::uint32_t* at = out.data();
        for (int y = a.top; y < a.top + a.height; ++y) {
            const std::uint8_t* in = &shown_.pixels()[static_cast<std::size_t>(y * change.width + a.left)];
            for (int x = 0; x < a.width; ++x)
                at[x] = argb_of(shown_.colours(), in[x], key_);
            at += a.width;
        }
    };
    if (!region.first)
        area_of(region.before);
    shown_.apply(change);
    area_of(region.after);
    return region;
}

void WebpExport::add(const vumo::Frame& frame, std::int64_t delay)
{
    if (shown_.empty()) {
        if (WebPMuxSetCanvasSize(mux_, frame.width, frame.height) != WEBP_MUX_OK)
            throw OutputError(path_, "out of memory");
    }
    WebpRegion region = region_of(tracker_.change(frame, delay));
    batch_pixels_ += region.after.size();
    batch_.push_back({std::move(region), argb_of(shown_.colours(), shown_.pixels()[0], key_), delay});
    if (batch_.size() == kBatch || 4 * batch_pixels_ >= shown_.pixels().size())
        send_batch();
}

void WebpExport::send_batch()
{
    work_.add([this, jobs = std::move(batch_)] {
        std::vector<Encoded> encoded;
        for (const Job& job : jobs)
            encoded.push_back({encode_webp_image(job.region, effort_), job.corner, job.delay});
        return encoded;
    });
    batch_.clear();
    batch_pixels_ = 0;
}

// Relies on getting pictures in frame order. With delays of 100, 100 and 50 where the second draws
// nothing, the file gets one picture of 200 and one of 50.
void WebpExport::take(Encoded&& encoded)
{
    if (pending_ && encoded.image.rect.empty()) {
        pending_->delay += encoded.delay;  // nothing to draw: the frame before stays up longer
        ++pictures_.folded;
        return;
    }
    if (pending_)
        push_pending();
    pending_ = std::move(encoded);
}

void WebpExport::push_pending()
{
    // Timestamps are an int of milliseconds in most readers, about 24 days.
    elapsed_ += pending_->delay;
    if (elapsed_ > INT_MAX)
        throw OutputError(path_, "the animation lasts longer than a WebP file can say");
    // A duration longer than the field holds goes on in frames that redraw one pixel as it is.
    std::int64_t left = pending_->delay;
    bool first = true;
    do {
        std::int64_t now = left < kLongestDuration ? left : kLongestDuration;
        if (first)
            push(pending_->image, static_cast<int>(now));
        else
            push(encode_webp_pixel(pending_->corner, effort_.quick), static_cast<int>(now));
        ++pictures_.written;
        pictures_.split += first ? 0 : 1;
        first = false;
        left -= now;
    } while (left > 0);
}

// Nothing is disposed of between pictures, so each draws over the last and need hold only its own
// rectangle. The format stores offsets halved, so left and top have to be even.
void WebpExport::push(const WebpImage& image, int duration)
{
    WebPMuxFrameInfo info{};
    info.bitstream = {image.webp.data(), image.webp.size()};
    info.x_offset = image.rect.left;
    info.y_offset = image.rect.top;
    info.duration = duration;
    info.id = WEBP_CHUNK_ANMF;
    info.dispose_method = WEBP_MUX_DISPOSE_NONE;
    info.blend_method = image.blend ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
    // The 1 makes the mux copy the bytes, so the image may be freed as soon as this returns.
    if (WebPMuxPushFrame(mux_, &info, 1) != WEBP_MUX_OK)
        throw OutputError(path_, "out of memory");
}

std::uintmax_t WebpExport::finish()
{
    if (!batch_.empty())
        send_batch();
    // Must come before the last push_pending, as the final batch's pictures still have to pass
    // through take().
    try {
        work_.finish();
    } catch (const std::runtime_error& e) {
        throw OutputError(path_, e.what());
    }
    if (pending_)
        push_pending();
    Data assembled;
    if (WebPMuxAssemble(mux_, &assembled.data) != WEBP_MUX_OK)
        throw OutputError(path_, "out of memory");
    toolsupport::write_whole(path_, {assembled.data.bytes, assembled.data.size});
    return assembled.data.size;
}

}  // namespace fliexport
