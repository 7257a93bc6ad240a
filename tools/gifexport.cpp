#include "gifexport.h"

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

ColourMap colour_map(const std::uint8_t* rgb, int bits)
{
    std::vector<GifColorType> table(std::size_t{1} << bits);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return ColourMap(GifMakeMapObject(static_cast<int>(table.size()), table.data()));
}

ColourMap colour_map(const GifPicture& picture)
{
    std::vector<std::uint8_t> rgb(3 * 256);
    for (std::size_t i = 0; i < 256; ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(picture.rgb[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(picture.rgb[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(picture.rgb[i]);
    }
    return colour_map(rgb.data(), 8);
}

}  // namespace

GifExport::GifExport(const std::string& path, bool looping, GifPalette palette)
    : file_(path), looping_(looping), palette_(std::move(palette)),
      work_(encoding_threads(), [this](Encoded&& encoded) { take(std::move(encoded)); })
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

void GifExport::start()
{
    ColourMap map = colour_map(palette_.table().data(), palette_.bits());
    check(EGifPutScreenDesc(gif_, last_->width, last_->height, kColourBits, 0, map.get()));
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
    std::shared_ptr<const GifPicture> before = last_;
    if (!before)
        palette_.settle(frame);
    last_ = std::make_shared<const GifPicture>(palette_.picture(frame));
    if (!before)
        start();
    work_.add([before, after = last_, delay] {
        thread_local LzwEncoder lzw;
        return Encoded{encode_gif_image(before.get(), *after, lzw), after, delay};
    });
}

void GifExport::take(Encoded&& encoded)
{
    if (pending_ && encoded.image.rect.empty()) {
        pending_->delay += encoded.delay;  // nothing to draw: the frame before stays up longer
        return;
    }
    if (pending_)
        write_pending();
    pending_ = std::move(encoded);
}

void GifExport::write_pending()
{
    // A delay longer than the field holds goes on in frames that redraw one pixel as it is.
    std::int64_t left = pending_->delay;
    bool first = true;
    do {
        std::int64_t now = left < kLongestDelay ? left : kLongestDelay;
        if (first)
            write_image(pending_->image, *pending_->picture, static_cast<int>(now));
        else
            write_image(encode_gif_pixel(*pending_->picture, lzw_), *pending_->picture, static_cast<int>(now));
        first = false;
        left -= now;
    } while (left > 0);
}

void GifExport::write_image(const GifImage& image, const GifPicture& picture, int delay)
{
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, image.transparent < 0 ? NO_TRANSPARENT_COLOR : image.transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));
    ColourMap local;
    if (picture.local)
        local = colour_map(picture);
    // giflib keeps its own copy of a frame's local table and drops it, unfreed, when the next
    // frame has none; it is freed here instead, before giflib forgets it.
    if (!local && gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    const Rect& r = image.rect;
    // giflib writes the minimum code size from the table's width, which the codes were made for;
    // the codes themselves go out as they are.
    check(EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, local.get()));
    for (std::size_t at = 0; at < image.code.size(); at += std::size_t{image.code[at]} + 1) {
        if (at == 0)
            check(EGifPutCode(gif_, image.code_size, &image.code[at]));
        else
            check(EGifPutCodeNext(gif_, &image.code[at]));
    }
    check(EGifPutCodeNext(gif_, nullptr));
}

std::uintmax_t GifExport::finish()
{
    work_.finish();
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
