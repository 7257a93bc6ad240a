// Writes small animated GIF and WebP files for the tests of what reads them, each frame a
// rectangle drawn over the canvas with its own disposal, so that a reader's composing is seen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png_writer.h"

namespace testing_support {

enum class Disposal { kNone = 1, kBackground = 2, kPrevious = 3 };

struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // width x height
    std::vector<Rgb8> local;            // a local colour table, if any
    int transparent = -1;
    Disposal disposal = Disposal::kNone;
    int delay_cs = 10;
    bool interlaced = false;  // rows stored every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1
};

struct GifAnimation {
    int width = 0, height = 0;
    std::vector<Rgb8> global;  // the global colour table, if any (2, 4, ... 256 colours)
    std::vector<GifImage> images;
};

// False when giflib refused.
bool write_gif(const std::string& path, const GifAnimation& gif);

struct WebpFrame {
    std::vector<std::uint8_t> rgba;  // the whole canvas, r, g, b, a
    int duration_ms = 100;
};

// An animated WebP of canvas-sized frames, lossless or lossy.
bool write_webp(const std::string& path, int width, int height, const std::vector<WebpFrame>& frames, bool lossless);

}  // namespace testing_support
