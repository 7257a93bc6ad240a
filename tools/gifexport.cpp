#include "gifexport.h"

#include <cstring>

#include <gif_lib.h>

namespace fliexport {

using toolsupport::OutputError;

namespace {

// The delay field holds 16 bits of hundredths of a second.
constexpr std::int64_t kLongestDelay = 65535;
constexpr int kColourBits = 8;

// A file closed after a failure takes nothing more, not even the trailer that closing giflib's
// handle writes.
int write_bytes(GifFileType* gif, const GifByteType* bytes, int count)
{
    std::FILE* stream = static_cast<toolsupport::OutputFile*>(gif->UserData)->stream();
    if (stream == nullptr)
        return 0;
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), stream));
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

ColourMap colour_map(const std::array<std::uint8_t, 3 * vumo::kColours>& colours)
{
    GifColorType table[vumo::kColours];
    for (std::size_t i = 0; i < vumo::kColours; ++i)
        table[i] = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2]};
    return ColourMap(GifMakeMapObject(vumo::kColours, table));
}

}  // namespace

GifExport::GifExport(const std::string& path, bool looping) : file_(path), looping_(looping)
{
    int error = 0;
    gif_ = EGifOpen(&file_, write_bytes, &error);
    if (gif_ == nullptr)
        throw OutputError(path, GifErrorString(error));
    EGifSetGifVersion(gif_, true);
}

GifExport::~GifExport()
{
    int error = 0;
    if (gif_ != nullptr)
        EGifCloseFile(gif_, &error);
}

void GifExport::check(int result)
{
    if (result == GIF_ERROR) {
        // A write that failed has the system's reason, which says more than giflib's.
        file_.close();
        throw OutputError(file_.path(), GifErrorString(gif_->Error));
    }
}

void GifExport::start(const vumo::Frame& first)
{
    global_ = first.colours;
    ColourMap map = colour_map(global_);
    check(EGifPutScreenDesc(gif_, vumo::kWidth, vumo::kHeight, kColourBits, 0, map.get()));
    if (looping_) {
        // The application extension that browsers read as a loop count; 0 loops for ever.
        const GifByteType loop[] = {1, 0, 0};
        check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
        check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"));
        check(EGifPutExtensionBlock(gif_, sizeof loop, loop));
        check(EGifPutExtensionTrailer(gif_));
    }
}

void GifExport::add(const vumo::Frame& frame, std::int64_t delay)
{
    if (!pending_) {
        start(frame);
        pending_ = std::make_unique<vumo::Frame>(frame);
        pending_rect_ = kWholePicture;
        pending_delay_ = delay;
        return;
    }
    Rect rect = changed_rect(*pending_, frame);
    if (rect.empty()) {
        pending_delay_ += delay;  // nothing to draw: the frame before stays up longer
        return;
    }
    write_pending();
    *pending_ = frame;
    pending_rect_ = rect;
    pending_delay_ = delay;
}

void GifExport::write_pending()
{
    // A delay longer than the field holds goes on in frames that redraw one pixel as it is.
    std::int64_t left = pending_delay_;
    Rect rect = pending_rect_;
    do {
        std::int64_t now = left < kLongestDelay ? left : kLongestDelay;
        write_image(rect, static_cast<int>(now));
        left -= now;
        rect = {0, 0, 1, 1};
    } while (left > 0);
}

void GifExport::write_image(const Rect& rect, int delay)
{
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));
    ColourMap local;
    if (pending_->colours != global_)
        local = colour_map(pending_->colours);
    // giflib keeps its own copy of a frame's local table and drops it, unfreed, when the next
    // frame has none; it is freed here instead, before giflib forgets it.
    if (!local && gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    check(EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, local.get()));
    line_.resize(static_cast<std::size_t>(rect.width));
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        std::memcpy(line_.data(), &pending_->pixels[static_cast<std::size_t>(y * vumo::kWidth + rect.left)], line_.size());
        check(EGifPutLine(gif_, line_.data(), rect.width));
    }
}

std::uintmax_t GifExport::finish()
{
    if (pending_)
        write_pending();
    int error = 0;
    int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (closed == GIF_ERROR) {
        file_.close();
        throw OutputError(file_.path(), GifErrorString(error));
    }
    file_.commit();
    return file_.size();
}

}  // namespace fliexport
