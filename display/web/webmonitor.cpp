#include "display/web/webmonitor.h"

#include <cstddef>
#include <cstring>

#include <emscripten.h>

namespace display {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// The worker's glue (page/worker.js) passes these on to the page. A picture crosses as one
// buffer of its own, which the page hands to its canvas as it is.
// The body is JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, hand_title_to_page, (const char* name), { Module["vumoTitle"](UTF8ToString(name)); });
// clang-format on

// The body is JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, hand_picture_to_page, (int width, int height, const std::uint8_t* rgba, int byte_count), {
    Module["vumoShow"](width, height, HEAPU8.slice(rgba, rgba + byte_count));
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

// The colours are looked up here, in the worker, so that the page's thread does nothing with a
// frame but give it to the canvas.
void WebMonitor::show(const Snapshot& snapshot)
{
    const std::array<Rgba, 256> colours = rgba_colours(snapshot.dac);
    std::uint8_t* to = rgba_.data();
    for (std::uint8_t index : snapshot.pixels) {
        std::memcpy(to, colours[index].data(), 4);
        to += 4;
    }
    hand_picture_to_page(kPictureWidth, kPictureHeight, rgba_.data(), static_cast<int>(rgba_.size()));
}

}  // namespace display
