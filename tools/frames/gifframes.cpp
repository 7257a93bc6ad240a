// GIF frames, read through giflib one record at a time and composed on the logical screen as a
// browser composes them: the canvas starts transparent; each image is drawn over it, its
// transparent colour leaving what was there; and before the next image, the disposal method
// leaves the image (none, or 1), clears its rectangle to transparent (2), or puts back what the
// canvas held before it (3).
#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "tools/frames/framesource.h"
#include "tools/frames/inputerror.h"

namespace frames {

namespace {

int read_from_file(GifFileType* gif, GifByteType* bytes, int size)
{
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fread(bytes, 1, static_cast<std::size_t>(size), file));
}

// giflib's words for its error, or none for a code it has no words for (it answers null then).
std::string damage(int error)
{
    const char* words = GifErrorString(error);
    return std::string("damaged GIF: ") + (words != nullptr ? words : "it cannot be read");
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The rows of an interlaced image come in four passes: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<int> row_order(int height, bool interlaced)
{
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    return rows;
}

class GifFrames : public FrameSource {
public:
    GifFrames(InputFile file, std::string name, Pixels pixels)
        : file_(std::move(file)), name_(std::move(name)), pixels_(pixels)
    {
        int error = 0;
        gif_.reset(DGifOpen(file_.get(), read_from_file, &error));
        if (!gif_)
            throw InputError(name_, damage(error));
        size_ = {gif_->SWidth, gif_->SHeight};
        check_picture_size(name_, static_cast<std::uint64_t>(gif_->SWidth), static_cast<std::uint64_t>(gif_->SHeight));
        if (pixels_ == Pixels::kDecoded)
            canvas_.assign(size_.pixels() * 4, 0);
    }
    std::optional<Frame> next() override
    {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif_.get(), &type) == GIF_ERROR)
                damaged();
            if (type == TERMINATE_RECORD_TYPE)
                return std::nullopt;
            if (type == EXTENSION_RECORD_TYPE)
                read_extension(control);
            else if (type == IMAGE_DESC_RECORD_TYPE)
                return read_image(control);
        }
    }

private:
    [[noreturn]] void damaged() const
    {
        throw frame_error(name_, frames_ + 1, damage(gif_->Error));
    }

    void read_extension(GraphicsControlBlock& control)
    {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_.get(), &code, &block) == GIF_ERROR)
            damaged();
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
            DGifExtensionToGCB(block[0], block + 1, &control);
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif_.get(), &block) == GIF_ERROR)
                damaged();
        }
    }

    std::optional<Frame> read_image(const GraphicsControlBlock& control)
    {
        if (DGifGetImageDesc(gif_.get()) == GIF_ERROR)
            damaged();
        const GifImageDesc& image = gif_->Image;
        Frame frame;
        frame.size = size_;
        frame.duration_ms = browser_duration_ms(static_cast<std::uint32_t>(control.DelayTime) * 10);
        if (pixels_ == Pixels::kTimesOnly) {
            skip_image();
            ++frames_;
            return frame;
        }
        dispose_of_last();
        Rect rect{image.Left, image.Top, image.Width, image.Height};
        if (control.DisposalMode == DISPOSE_PREVIOUS)
            before_ = canvas_;
        draw(rect, control.TransparentColor);
        last_ = {rect, control.DisposalMode};
        frame.rgba = canvas_;
        ++frames_;
        return frame;
    }

    void skip_image()
    {
        int code_size = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif_.get(), &code_size, &block) == GIF_ERROR)
            damaged();
        while (block != nullptr) {
            if (DGifGetCodeNext(gif_.get(), &block) == GIF_ERROR)
                damaged();
        }
    }

    void dispose_of_last()
    {
        if (last_.disposal == DISPOSE_BACKGROUND) {
            for_each_pixel(last_.rect, [&](std::size_t at, int) { std::memset(&canvas_[at], 0, 4); });
        } else if (last_.disposal == DISPOSE_PREVIOUS && !before_.empty()) {
            canvas_ = before_;
        }
        last_ = {};
    }

    // `action(offset in the canvas, column in the rectangle)` for each pixel of the rectangle that
    // lies on the canvas, row by row.
    template <class Action>
    void for_each_pixel_of_row(const Rect& rect, int row, Action action) const
    {
        int y = rect.top + row;
        if (y < 0 || y >= size_.height)
            return;
        for (int x = std::max(rect.left, 0); x < std::min(rect.left + rect.width, size_.width); ++x)
            action(4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width) + static_cast<std::size_t>(x)),
                   x - rect.left);
    }

    template <class Action>
    void for_each_pixel(const Rect& rect, Action action) const
    {
        for (int row = 0; row < rect.height; ++row)
            for_each_pixel_of_row(rect, row, action);
    }

    void draw(const Rect& rect, int transparent)
    {
        const ColorMapObject* map = gif_->Image.ColorMap != nullptr ? gif_->Image.ColorMap : gif_->SColorMap;
        if (map == nullptr)
            throw frame_error(name_, frames_ + 1, "damaged GIF: the image has no colour table");
        std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(rect.width, 1)));
        for (int row : row_order(rect.height, gif_->Image.Interlace)) {
            if (DGifGetLine(gif_.get(), line.data(), rect.width) == GIF_ERROR)
                damaged();
            for_each_pixel_of_row(rect, row, [&](std::size_t at, int column) {
                int index = line[static_cast<std::size_t>(column)];
                if (index == transparent)
                    return;
                // An index past the table shows black, as the table's unused entries would.
                GifColorType colour = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
                canvas_[at] = colour.Red;
                canvas_[at + 1] = colour.Green;
                canvas_[at + 2] = colour.Blue;
                canvas_[at + 3] = 255;
            });
        }
    }

    struct Last {
        Rect rect;
        int disposal = DISPOSAL_UNSPECIFIED;
    };

    InputFile file_;
    std::string name_;
    Pixels pixels_;
    std::unique_ptr<GifFileType, GifCloser> gif_;
    writer::PictureSize size_;
    std::vector<std::uint8_t> canvas_, before_;
    Last last_;
    std::size_t frames_ = 0;  // handed out; the one being read is the next
};

}  // namespace

std::unique_ptr<FrameSource> gif_frames(InputFile file, const std::string& name, Pixels pixels)
{
    return std::make_unique<GifFrames>(std::move(file), name, pixels);
}

std::uint32_t browser_duration_ms(std::uint32_t ms) { return ms <= 10 ? 100 : ms; }

}  // namespace frames
