#include "display/web/webmonitor.h"

#include <cstdint>

#include <emscripten.h>

namespace display {

namespace {

// The worker's glue (page/worker.js) passes these on to the page. A snapshot crosses as one
// buffer of its own, the 64,000 colour indices and then the DAC's 768 components, which the
// page takes over without copying again.
EM_JS(void, hand_title_to_page, (const char* name), { Module["vumoTitle"](UTF8ToString(name)); });

EM_JS(void, hand_snapshot_to_page, (const std::uint8_t* pixels, int pixel_count, const std::uint8_t* dac, int dac_count), {
    const bytes = new Uint8Array(pixel_count + dac_count);
    bytes.set(HEAPU8.subarray(pixels, pixels + pixel_count));
    bytes.set(HEAPU8.subarray(dac, dac + dac_count), pixel_count);
    Module["vumoShow"](bytes);
});

}  // namespace

void WebMonitor::set_title(const std::string& name) { hand_title_to_page(name.c_str()); }

void WebMonitor::show(const Snapshot& snapshot)
{
    hand_snapshot_to_page(snapshot.pixels.data(), static_cast<int>(snapshot.pixels.size()), snapshot.dac.data(),
                          static_cast<int>(snapshot.dac.size()));
}

}  // namespace display
