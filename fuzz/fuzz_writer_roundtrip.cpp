// What the FLC writer is given, from every size class: the first bytes pick the picture's width
// and height (one pixel, odd widths that DELTA_FLC's last word reaches, 320 x 200, 65,535 wide
// or tall), the frame count, each frame's fixed pixel form, the extras other writers add (a
// prefix chunk, a postage stamp, an unknown chunk, padded chunks, oframes left at 0), the pause
// and the aspect; the rest fills the pictures and palettes. The writer either refuses a fixed
// form that cannot say the change (std::invalid_argument, as documented) or writes a file that
// the decoder reads back exactly: every picture and palette, frame by frame, the pause, the
// ring frame, and through it a second pass that starts again at frame 2.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "decoder/decoder.h"
#include "tools/writer/flc_writer.h"

namespace {

using writer::Palette;
using writer::Picture;
using writer::PixelForm;

constexpr int kSides[] = {1, 2, 3, 4, 5, 7, 8, 16, 17, 37, 64, 200, 255, 320, 1024, 65535};
constexpr std::size_t kSettingBytes = 10;
// Larger pictures are valid but make each input slow; the sides reach 65,535 with the other at 1.
constexpr std::size_t kLargestFuzzedPixels = std::size_t{1} << 16;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check broken: %s\n", what);
        std::abort();
    }
}

// Bytes of the input, taken in turn and again from the start: any input fills any picture.
class Filler {
public:
    Filler(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next()
    {
        if (size_ == 0)
            return 0;
        std::uint8_t byte = data_[at_];
        at_ = (at_ + 1) % size_;
        return byte;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A picture that keeps much of the one before (so that the deltas have runs to find) and takes
// its changes from the input.
Picture picture_after(const Picture& before, std::size_t pixels, std::uint8_t kept, Filler& fill)
{
    Picture picture = before.empty() ? Picture(pixels, 0) : before;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (fill.next() >= kept)
            picture[i] = fill.next();
    }
    return picture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kSettingBytes)
        return 0;
    writer::FlcSettings settings;
    settings.size = {kSides[data[0] % std::size(kSides)], kSides[data[1] % std::size(kSides)]};
    if (settings.size.pixels() > kLargestFuzzedPixels)
        return 0;
    const int frames = 1 + data[2] % 4;
    for (int i = 0; i <= frames; ++i)
        settings.forms.push_back(static_cast<PixelForm>((data[3] >> (i % 4 * 2)) % 6));
    settings.prefix_chunk = (data[4] & 1) != 0;
    settings.postage_stamp = (data[4] & 2) != 0;
    if ((data[4] & 4) != 0)
        settings.unknown_chunk = static_cast<std::uint16_t>(0x20 + data[5]);
    settings.pad_chunks = (data[4] & 8) != 0;
    settings.zero_oframes = (data[4] & 16) != 0;
    settings.speed_ms = static_cast<std::uint32_t>(data[6] | data[7] << 8);
    settings.aspect_dx = data[8];
    settings.aspect_dy = data[9];
    Filler fill(data + kSettingBytes, size - kSettingBytes);
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
    for (int i = 0; i < frames; ++i) {
        pictures.push_back(picture_after(i == 0 ? Picture{} : pictures.back(), settings.size.pixels(),
                                         static_cast<std::uint8_t>(data[5] | 0x80), fill));
        Palette palette = i == 0 ? Palette(768, 0) : palettes.back();
        for (std::size_t c = 0; c < palette.size(); c += 1u + fill.next() % 64u)
            palette[c] = fill.next();
        palettes.push_back(std::move(palette));
    }
    writer::Bytes file;
    try {
        file = writer::flc_animation(settings, pictures, palettes);
    } catch (const std::invalid_argument&) {
        return 0;  // a fixed form that cannot say the change
    }

    decoder::Decoder d = decoder::Decoder::open_bytes(std::move(file), 2);
    check(d.status() == 0, "the writer's file is refused at open");
    check(d.width() == settings.size.width && d.height() == settings.size.height, "another size");
    check(d.frame_count() == frames, "another frame count");
    check(d.pause() == settings.speed_ms, "another pause");
    check(d.has_ring_frame(), "no ring frame");
    // Two passes: frames 1 to N, then the ring frame (frame 1's picture again) and 2 to N.
    for (int k = 0; k < 2 * frames; ++k) {
        const decoder::Frame* frame = d.next();
        check(frame != nullptr, "a frame that is not read back");
        std::size_t want = k < frames ? static_cast<std::size_t>(k) : k == frames ? 0 : static_cast<std::size_t>(k - frames);
        check(frame->pixels == pictures[want], "a picture that is not the one written");
        check(std::memcmp(frame->colours.data(), palettes[want].data(), 768) == 0, "colours that are not the ones written");
    }
    check(d.next() == nullptr && d.status() == 0, "more frames than written, or a fault at the end");
    return 0;
}
