#include "gifexport.h"

#include <algorithm>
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

ColourMap colour_map(const std::uint8_t* rgb, int bits)
{
    std::vector<GifColorType> table(std::size_t{1} << bits);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    return ColourMap(GifMakeMapObject(static_cast<int>(table.size()), table.data()));
}

ColourMap colour_map(const GifTable& table)
{
    std::vector<std::uint8_t> rgb(3 * 256);
    for (std::size_t i = 0; i < 256; ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(table.rgb[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(table.rgb[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(table.rgb[i]);
    }
    return colour_map(rgb.data(), 8);
}

// A few frames per job, so that handing them over costs little beside encoding them.
constexpr std::size_t kBatch = 16;

}  // namespace

GifExport::GifExport(const std::string& path, bool looping, GifPalette palette)
    : file_(path), looping_(looping), palette_(std::move(palette)),
      work_(encoding_threads(), [this](std::vector<Encoded>&& encoded) {
          for (Encoded& e : encoded)
              take(std::move(e));
      })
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

void GifExport::start(int width, int height)
{
    ColourMap map = colour_map(palette_.table().data(), palette_.bits());
    check(EGifPutScreenDesc(gif_, width, height, kColourBits, 0, map.get()));
    if (looping_) {
        // The application extension that browsers read as a loop count; 0 loops for ever.
        const GifByteType loop[] = {1, 0, 0};
        check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
        check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0"));
        check(EGifPutExtensionBlock(gif_, sizeof loop, loop));
        check(EGifPutExtensionTrailer(gif_));
    }
}

// The frame against the one before, only as far as the two can differ: where the colours stayed,
// the rectangle of changed indices; otherwise the whole picture. Costs in proportion to what
// changed, so that the threads get the rest of the work.
GifRegion GifExport::region_of(const FrameChange& change, bool surveyed)
{
    GifRegion region;
    region.first = shown_.empty();
    region.before_table = table_;
    region.area = change.area;
    if (region.first) {
        palette_.settle(*change.colours);
        start(change.width, change.height);
    }
    if (change.colours)
        table_ = palette_.table_for(*change.colours);
    // An index whose colour the survey never saw: the file changed under it; the frame then
    // carries its own table.
    if (!surveyed) {
        bool known = true;
        for (std::uint8_t p : change.pixels)
            known &= table_->known[p];
        if (!known)
            table_ = palette_.own_table(change.colours ? *change.colours : shown_.colours());
    }
    region.after_table = table_;
    region.after = change.pixels;
    const Rect& a = region.area;
    if (!region.first) {
        region.before.resize(region.after.size());
        std::uint8_t* out = region.before.data();
        for (int y = a.top; y < a.top + a.height; ++y) {
            std::memcpy(out, &shown_.pixels()[static_cast<std::size_t>(y * change.width + a.left)], static_cast<std::size_t>(a.width));
            out += a.width;
        }
    }
    shown_.apply(change);
    return region;
}

void GifExport::add(const vumo::Frame& frame, std::int64_t delay)
{
    add(tracker_.change(frame, delay), false);
}

void GifExport::add(const FrameChange& change, bool surveyed)
{
    GifRegion region = region_of(change, surveyed);
    batch_.push_back({std::move(region), table_->index[shown_.pixels()[0]], change.delay});
    if (batch_.size() == kBatch)
        send_batch();
}

void GifExport::send_batch()
{
    work_.add([jobs = std::move(batch_)] {
        thread_local LzwEncoder lzw;
        std::vector<Encoded> encoded;
        for (const Job& job : jobs)
            encoded.push_back({encode_gif_image(job.region, lzw), job.region.after_table, job.corner, job.delay});
        return encoded;
    });
    batch_.clear();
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
            write_image(pending_->image, *pending_->table, static_cast<int>(now));
        else
            write_image(encode_gif_pixel(pending_->corner, *pending_->table, lzw_), *pending_->table, static_cast<int>(now));
        first = false;
        left -= now;
    } while (left > 0);
}

void GifExport::write_image(const GifImage& image, const GifTable& table, int delay)
{
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, delay, image.transparent < 0 ? NO_TRANSPARENT_COLOR : image.transparent};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));
    ColourMap local;
    if (table.local)
        local = colour_map(table);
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
    if (!batch_.empty())
        send_batch();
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
