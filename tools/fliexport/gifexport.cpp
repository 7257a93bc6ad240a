#include "tools/fliexport/gifexport.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

// Frames are handed to the threads a few at a time, so that handing them over costs little
// beside encoding them: up to kBatch, or fewer once their areas add up to a picture, so that
// what a thread is handed stays inside kPicturesPerThread (jobshare.h).
constexpr std::size_t kBatch = 32;

}  // namespace

GifExport::GifExport(const std::string& path, bool looping, int key, unsigned threads, std::size_t kept_bytes)
    : file_(path), looping_(looping), kept_bytes_(kept_bytes), key_(key),
      work_(threads, [this](std::vector<Encoded>&& encoded) {
          for (Encoded& e : encoded)
              take(std::move(e));
      })
{
    int error = 0;
    gif_ = EGifOpen(&file_, write_bytes, &error);
    if (gif_ == nullptr)
        throw OutputError(path, GifErrorString(error));
    EGifSetGifVersion(gif_, true);
    palette_.set_key(key);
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

void GifExport::survey(const FrameChange& change)
{
    palette_.survey(change);
    if (!keeping_)
        return;
    if (bytes_kept_ > kept_bytes_ || palette_.too_many()) {
        // Nothing more is kept, and what was is of no use: the frames will be given again.
        keeping_ = false;
        batch_.clear();
        batch_pixels_ = 0;
        work_.finish();
        encoded_ = {};
        return;
    }
    if (shown_.empty()) {
        first_colours_ = *change.colours;
        width_ = change.width;
        height_ = change.height;
    }
    // The table as far as the survey goes, made anew only when it grew or the colours changed.
    std::shared_ptr<const GifTable> table = table_;
    if (change.colours || palette_.colour_count() != colours_so_far_) {
        colours_so_far_ = palette_.colour_count();
        table = palette_.table_so_far(change.colours ? *change.colours : shown_.colours());
    }
    GifRegion region = region_of(change, std::move(table), true);
    queue({std::move(region), table_->index[shown_.pixels()[0]], change.delay, shown_.pixels()[0] == key_},
          change.area);
}

bool GifExport::kept_all()
{
    if (held_)
        send(*std::exchange(held_, std::nullopt));
    if (!batch_.empty())
        send_batch();
    work_.finish();
    shown_ = {};
    table_ = {};
    if (!keeping_)
        return false;
    write_kept();
    return true;
}

// The frames kept from the survey, to the file, made again where the table has since grown to
// need wider codes.
void GifExport::write_kept()
{
    writing_ = true;
    palette_.settle(first_colours_);
    start(width_, height_);
    // Mostly none, or all of them, where the colours came late: made again on the threads, a
    // few at a time, and taken in order with the rest.
    const int bits = palette_.bits();
    std::vector<Encoded> kept = std::move(encoded_);
    encoded_ = {};
    auto again = std::make_shared<std::vector<Encoded>>();
    auto send_again = [&] {
        work_.add([batch = std::move(again), bits] {
            thread_local LzwEncoder lzw;
            for (Encoded& e : *batch)
                e.image = widen_gif_image(e.image, bits, lzw);
            return std::move(*batch);
        });
        again = std::make_shared<std::vector<Encoded>>();
    };
    bool redoing = false;
    for (Encoded& e : kept) {
        redoing = redoing || e.image.code_size != std::max(2, bits);
        if (!redoing) {
            take(std::move(e));
            continue;
        }
        again->push_back(std::move(e));
        if (again->size() == kBatch)
            send_again();
    }
    if (!again->empty())
        send_again();
}

// The frame against the one before, only as far as the two can differ (see FrameChange), in
// `table` from now on.
GifRegion GifExport::region_of(const FrameChange& change, std::shared_ptr<const GifTable> table, bool surveyed)
{
    GifRegion region;
    region.first = shown_.empty();
    picture_pixels_ = static_cast<std::size_t>(change.width) * static_cast<std::size_t>(change.height);
    region.before_table = table_;
    table_ = std::move(table);
    region.area = change.area;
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
    if (key_ >= 0) {
        // The whole picture, since what the frame draws depends on the frames on either side.
        region.key = key_;
        region.area = {0, 0, change.width, change.height};
        region.before = region.first ? std::vector<std::uint8_t>(change.pixels.size(), static_cast<std::uint8_t>(key_))
                                     : shown_.pixels();
        shown_.apply(change);
        region.after = shown_.pixels();
        return region;
    }
    region.after = change.pixels;
    const Rect& a = region.area;
    if (!region.first) {
        region.before.resize(region.after.size());
        std::uint8_t* out = region.before.data();
        for (int y = a.top; y < a.top + a.height; ++y) {
            std::memcpy(out, &shown_.pixels()[static_cast<std::size_t>(y * change.width + a.left)],
                        static_cast<std::size_t>(a.width));
            out += a.width;
        }
    }
    shown_.apply(change);
    return region;
}

// Frames given again, once the survey could not keep them: written with the settled table.
void GifExport::add(const vumo::Frame& frame, std::int64_t delay)
{
    if (!writing_) {
        writing_ = true;
        palette_.settle(frame.colours);
        start(frame.width, frame.height);
    }
    FrameChange change = tracker_.change(frame, delay);
    GifRegion region = region_of(change, change.colours ? palette_.table_for(*change.colours) : table_, false);
    queue({std::move(region), table_->index[shown_.pixels()[0]], change.delay, shown_.pixels()[0] == key_},
          change.area);
}

namespace {

Rect united(const Rect& a, const Rect& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    int left = std::min(a.left, b.left), top = std::min(a.top, b.top);
    int right = std::max(a.left + a.width, b.left + b.width), bottom = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

// Where a key pixel takes the place of one that was not: the frame before must clear it.
Rect uncovered(const GifRegion& region)
{
    const Rect& a = region.area;
    int left = a.width, right = -1, top = a.height, bottom = -1;
    const auto key = static_cast<std::uint8_t>(region.key);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            auto i = static_cast<std::size_t>(y * a.width + x);
            if (region.after[i] == key && region.before[i] != key) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    if (bottom < 0)
        return {};
    return {a.left + left, a.top + top, right - left + 1, bottom - top + 1};
}

}  // namespace

// With a key, the frame held before this one is sent once this one says what it needs: where
// this frame clears pixels that the held one leaves standing, the held one draws a rectangle
// holding them and everything it changed, and clears it once shown; this frame then draws that
// rectangle again.
void GifExport::queue(Job&& job, const Rect& changed)
{
    if (key_ < 0) {
        send(std::move(job));
        return;
    }
    if (held_) {
        Rect clear = uncovered(job.region);
        if (!clear.empty()) {
            Rect disposed = united(united(held_changed_, held_->region.cleared), clear);
            held_->region.disposed = disposed;
            job.region.cleared = disposed;
        }
        send(*std::exchange(held_, std::nullopt));
    }
    held_ = std::move(job);
    held_changed_ = changed;
}

void GifExport::send(Job&& job)
{
    const Rect& area = job.region.area;
    batch_pixels_ += static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
    batch_.push_back(std::move(job));
    if (batch_.size() == kBatch || batch_pixels_ >= picture_pixels_)
        send_batch();
}

void GifExport::send_batch()
{
    work_.add(
        [jobs = std::make_shared<std::vector<Job>>(std::move(batch_))] {
            thread_local LzwEncoder lzw;
            std::vector<Encoded> encoded;
            for (Job& job : *jobs) {
                GifImage image = encode_gif_image(job.region, lzw);
                auto table = job.region.after_table;
                encoded.push_back({std::move(image), std::move(table), job.corner, job.delay, job.corner_clear});
            }
            return encoded;
        });
    batch_.clear();
    batch_pixels_ = 0;
}

void GifExport::take(Encoded&& encoded)
{
    if (!writing_) {
        bytes_kept_ += encoded.image.code.size() + sizeof(Encoded);
        encoded_.push_back(std::move(encoded));
        return;
    }
    if (pending_ && encoded.image.rect.empty()) {
        pending_->delay += encoded.delay;  // nothing to draw: the frame before stays up longer
        ++pictures_.folded;
        return;
    }
    if (pending_)
        write_pending();
    pending_ = std::move(encoded);
}

void GifExport::write_pending()
{
    // A delay longer than the field holds goes on in frames that redraw one pixel as it is; a
    // frame that clears its rectangle once shown ends with itself again, which then clears it.
    std::int64_t left = pending_->delay;
    bool first = true;
    GifImage kept = pending_->image;
    kept.dispose = false;
    do {
        std::int64_t now = left < kLongestDelay ? left : kLongestDelay;
        bool last = now == left;
        if (first && last)
            write_image(pending_->image, *pending_->table, static_cast<int>(now));
        else if (first)
            write_image(kept, *pending_->table, static_cast<int>(now));
        else if (last && pending_->image.dispose)
            write_image(pending_->image, *pending_->table, static_cast<int>(now));
        else
            write_image(pixel_frame(), *pending_->table, static_cast<int>(now));
        ++pictures_.written;
        pictures_.split += first ? 0 : 1;
        first = false;
        left -= now;
    } while (left > 0);
}

GifImage GifExport::pixel_frame()
{
    GifImage pixel = encode_gif_pixel(pending_->corner, pending_->image.code_size, lzw_);
    if (pending_->corner_clear)
        pixel.transparent = pending_->corner;  // a clear pixel stays clear
    return pixel;
}

void GifExport::write_image(const GifImage& image, const GifTable& table, int delay)
{
    GraphicsControlBlock control{image.dispose ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT, false, delay,
                                 image.transparent < 0 ? NO_TRANSPARENT_COLOR : image.transparent};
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
    if (held_)
        send(*std::exchange(held_, std::nullopt));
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
