// The web page's reader of FLC files: the host decoder in a worker of the page, driven by the
// worker's glue (display/web/page/flcworker.js) through the few C functions below. The glue
// hands over the file's bytes, asks for one frame after another and takes the pictures it shows
// ready for the canvas; when each is shown is the glue's business, by the browser's clock.
//
// One file a worker: the page starts a fresh worker for each playback.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <emscripten.h>

#include "decoder/decoder.h"

namespace {

using Rgba = std::array<std::uint8_t, 4>;

struct Playback {
    explicit Playback(decoder::Decoder opened) : decoder(std::move(opened)) {}
    decoder::Decoder decoder;
    const decoder::Frame* frame = nullptr;  // the frame decoded last, null before the first and after the end
    std::vector<std::uint8_t> rgba;         // the canvas's bytes of the frame, made when it is shown
};

std::optional<Playback> playback;

// The frame's colours as the canvas's bytes, looked up once a frame rather than once a pixel.
std::array<Rgba, 256> rgba_colours(const std::array<std::uint8_t, 768>& colours)
{
    std::array<Rgba, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {colours[3 * i], colours[3 * i + 1], colours[3 * i + 2], 255};
    return table;
}

}  // namespace

extern "C" {

// Opens the `size` bytes at `bytes` (the glue's, which it frees after) for one pass: frames 1
// to N, never the ring frame. The status, 0 or the failure's negative code.
EMSCRIPTEN_KEEPALIVE int vumo_flc_open(const std::uint8_t* bytes, int size)
{
    std::vector<std::uint8_t> file(bytes, bytes + size);
    playback.emplace(decoder::Decoder::open_bytes(std::move(file), 1));
    return playback->decoder.status();
}

EMSCRIPTEN_KEEPALIVE int vumo_flc_width() { return playback->decoder.width(); }
EMSCRIPTEN_KEEPALIVE int vumo_flc_height() { return playback->decoder.height(); }
// The shape of a pixel: `across` pixels across are as long as `down` pixels down.
EMSCRIPTEN_KEEPALIVE int vumo_flc_aspect_across() { return playback->decoder.pixel_aspect().across; }
EMSCRIPTEN_KEEPALIVE int vumo_flc_aspect_down() { return playback->decoder.pixel_aspect().down; }
EMSCRIPTEN_KEEPALIVE int vumo_flc_frame_count() { return playback->decoder.frame_count(); }
// The pause between frames in milliseconds.
EMSCRIPTEN_KEEPALIVE double vumo_flc_pause() { return static_cast<double>(playback->decoder.pause()); }

// Decodes the next frame: 1 when there is one, 0 after the last or at a fault (the status says).
EMSCRIPTEN_KEEPALIVE int vumo_flc_next()
{
    playback->frame = playback->decoder.next();
    return playback->frame != nullptr ? 1 : 0;
}

// The frame decoded last: its number in the file (from 1) and when it is due, in milliseconds
// from the release of frame 1.
EMSCRIPTEN_KEEPALIVE int vumo_flc_number() { return playback->frame->number; }
EMSCRIPTEN_KEEPALIVE double vumo_flc_release() { return static_cast<double>(playback->frame->release_milliseconds); }

// The frame decoded last as the canvas takes it: width x height pixels of four bytes (red,
// green, blue, opaque alpha), rows from the top. Made only for the frames that are shown, and
// valid until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vumo_flc_rgba()
{
    const decoder::Frame& frame = *playback->frame;
    const std::array<Rgba, 256> colours = rgba_colours(frame.colours);
    playback->rgba.resize(frame.pixels.size() * 4);
    std::uint8_t* to = playback->rgba.data();
    for (std::uint8_t index : frame.pixels) {
        std::memcpy(to, colours[index].data(), 4);
        to += 4;
    }
    return playback->rgba.data();
}

EMSCRIPTEN_KEEPALIVE int vumo_flc_status() { return playback->decoder.status(); }
// The status's line, the words vumo-fliexport says for the same file.
EMSCRIPTEN_KEEPALIVE const char* vumo_flc_message() { return playback->decoder.message(); }

}  // extern "C"
