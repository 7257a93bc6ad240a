/*
 * Scales a frame to fit a box by working out, for each side on its own, which source pixels feed
 * each new pixel and with what weight. Each new pixel is then the sum over its row's and column's
 * weights multiplied together. The result is true colour even for an indexed source, with the
 * source's times copied over.
 */
#include "tools/frames/fit.h"

#include <algorithm>
#include <cmath>

namespace frames {

namespace {

struct Weight {
    std::size_t source = 0;
    double weight = 0;
};

// For each of `to` pixels along a side, the source pixels of the `from` it covers and by how much.
std::vector<std::vector<Weight>> weights(int from, int to, ScaleFilter filter)
{
    std::vector<std::vector<Weight>> result(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        auto& w = result[static_cast<std::size_t>(i)];
        if (filter == ScaleFilter::kNearest) {
            // Samples at the new pixel's centre: from 4 pixels to 2 the step is 2, and the sources
            // are 1 and 3. The minimum keeps a rounded-up product inside the side.
            auto at = static_cast<std::size_t>(std::min(from - 1, static_cast<int>((i + 0.5) * step)));
            w.push_back({at, 1});
            continue;
        }
        // Dividing each cover by the step makes a pixel's weights add up to 1. From 3 pixels to 2
        // the step is 1.5, and the first new pixel takes source 0 at 2/3 and source 1 at 1/3.
        double begin = i * step, end = (i + 1) * step;
        for (auto s = static_cast<int>(begin); s < from && s < end; ++s) {
            double cover = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            if (cover > 0)
                w.push_back({static_cast<std::size_t>(s), cover / step});
        }
    }
    return result;
}

}  // namespace

Frame fit(const Frame& frame, writer::PictureSize box, ScaleFilter filter, Rgb background)
{
    const std::vector<std::uint8_t> source = rgba_of(frame);
    // The smaller ratio makes both sides fit: 320x200 in 640x480 has ratios 2 and 2.4, so it
    // becomes 640x400 with bars of 40 rows above and below.
    const double scale =
        std::min(static_cast<double>(box.width) / frame.size.width, static_cast<double>(box.height) / frame.size.height);
    // The lower limit matters for thin pictures: 1000x1 in a box of 100x100 would round to a
    // height of 0.
    const int width = std::clamp(static_cast<int>(std::lround(frame.size.width * scale)), 1, box.width);
    const int height = std::clamp(static_cast<int>(std::lround(frame.size.height * scale)), 1, box.height);
    const int left = (box.width - width) / 2, top = (box.height - height) / 2;
    const auto across = weights(frame.size.width, width, filter), down = weights(frame.size.height, height, filter);

    Frame fitted;
    fitted.size = box;
    fitted.duration_ms = frame.duration_ms;
    fitted.fli_speed = frame.fli_speed;
    fitted.rgba.resize(box.pixels() * 4);
    // The whole box starts as opaque background. The picture's area is then overwritten, alpha
    // included, so the background is not blended under see-through pixels.
    for (std::size_t i = 0; i < box.pixels(); ++i) {
        fitted.rgba[4 * i] = static_cast<std::uint8_t>(background >> 16);
        fitted.rgba[4 * i + 1] = static_cast<std::uint8_t>(background >> 8);
        fitted.rgba[4 * i + 2] = static_cast<std::uint8_t>(background);
        fitted.rgba[4 * i + 3] = 255;
    }
    const auto source_width = static_cast<std::size_t>(frame.size.width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Colours weighted by their alpha, so that a see-through pixel lends none of its colour.
            double sum[4] = {};
            for (const Weight& wy : down[static_cast<std::size_t>(y)])
                for (const Weight& wx : across[static_cast<std::size_t>(x)]) {
                    const std::uint8_t* p = &source[4 * (wy.source * source_width + wx.source)];
                    // An opaque red and a fully see-through blue pixel at half weight each give
                    // pure red with alpha 127.5, stored as 128.
                    double w = wy.weight * wx.weight, a = p[3] * w;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c] * a;
                    sum[3] += a;
                }
            std::size_t at = 4 * (static_cast<std::size_t>(top + y) * static_cast<std::size_t>(box.width) +
                                  static_cast<std::size_t>(left + x));
            // Where nothing under the pixel has any alpha, the colour is set to 0 instead of
            // dividing by zero.
            for (int c = 0; c < 3; ++c)
                fitted.rgba[at + static_cast<std::size_t>(c)] =
                    sum[3] > 0 ? static_cast<std::uint8_t>(std::lround(sum[c] / sum[3])) : 0;
            fitted.rgba[at + 3] = static_cast<std::uint8_t>(std::lround(std::min(sum[3], 255.0)));
        }
    }
    return fitted;
}

}  // namespace frames
