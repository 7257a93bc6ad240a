#include "display/web/webmonitor.h"

#include <cstddef>
#include <cstring>

#include <emscripten.h>

namespace display {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// The worker's glue (page/worker.js) passes these on: the title to the page, the picture to the
// canvas that the page handed the worker, straight from this memory.
// The body is JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, hand_title_to_page, (const char* name), { Module["vumoTitle"](UTF8ToString(name)); });
// clang-format on

// The body is JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, hand_picture_to_canvas, (int width, int height, const std::uint8_t* rgba), {
    Module["vumoShow"](width, height, rgba);
});
// clang-format on

// All 256 colours of the DAC as the canvas's bytes, looked up once a frame rather than once a
// pixel.
std::array<Rgba, 256> rgba_colours(const Palette& dac)
{
    std::array<Rgba, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {expand_component(dac[3 * i]), expand_component(dac[3 * i + 1]), expand_component(dac[3 * i + 2]),
                      255};
    return colours;
}

}  // namespace

void WebMonitor::set_title(const std::string& name) { hand_title_to_page(name.c_str()); }

// The colours are looked up here, in the worker, which draws the canvas itself.
void WebMonitor::show(const Snapshot& snapshot)
{
    const std::array<Rgba, 256> colours = rgba_colours(snapshot.dac);
    std::uint8_t* to = rgba_.data();
    for (std::uint8_t index : snapshot.pixels) {
        std::memcpy(to, colours[index].data(), 4);
        to += 4;
    }
    hand_picture_to_canvas(kPictureWidth, kPictureHeight, rgba_.data());
}

}  // namespace display
