// Writes true-colour frames made by the tests' makers as RGB PNG files, for the colour-quality
// and writing-speed benchmarks:
//
//   truecolour_frames photo|pixel-art COUNT DIR [WIDTH HEIGHT]   -> DIR/frame-0001.png ...
//   truecolour_frames indexed COUNT DIR                           -> the same pictures reduced to 256 colours
//                                                                   by the tool's library, as indexed PNGs
#include <cstdio>
#include <cstdlib>
#include <string>

#include "png_writer.h"
#include "tools/frames/recolour.h"
#include "truecolour_frames.h"

// Makes COUNT pictures one at a time, so a single frame is held in memory. Each starts as RGBA
// from a maker that is given the frame's index, is then either reduced to palette indices or
// stripped of its alpha, and is written before the next is made. Usage errors exit with 2 and a
// failed write with 1.
int main(int argc, char** argv)
{
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: truecolour_frames photo|pixel-art|indexed COUNT DIR [WIDTH HEIGHT]\n");
        return 2;
    }
    const std::string kind = argv[1], dir = argv[3];
    const int count = std::atoi(argv[2]);
    // The size comes as a pair or not at all, since five arguments are refused above.
    const int width = argc == 6 ? std::atoi(argv[4]) : 320, height = argc == 6 ? std::atoi(argv[5]) : 200;
    frames::Recolour recolour({});
    for (int f = 0; f < count; ++f) {
        std::vector<std::uint8_t> rgba = kind == "pixel-art" ? testing_support::pixel_art(width, height, f)
                                                             : testing_support::photo_like(width, height, f);
        testing_support::PngPicture png;
        png.width = width;
        png.height = height;
        if (kind == "indexed") {
            frames::Frame frame;
            frame.size = {width, height};
            frame.rgba = rgba;
            frames::Coloured coloured = recolour.colour(frame);
            png.kind = testing_support::PngKind::kIndexed;
            // The palette is flat, three bytes a colour: entry 5 is bytes 15 to 17.
            for (std::size_t i = 0; i < 256; ++i)
                png.palette.push_back({coloured.palette[3 * i], coloured.palette[3 * i + 1], coloured.palette[3 * i + 2]});
            png.samples = coloured.picture;
        } else {
            png.kind = testing_support::PngKind::kRgb;
            // Every fourth byte, the alpha, is dropped: 320 x 200 goes from 256,000 bytes to
            // 192,000.
            for (std::size_t i = 0; i < rgba.size(); i += 4)
                png.samples.insert(png.samples.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        }
        char name[32];
        // Files count from 1. Four digits are a minimum, and even a ten-digit number fits the
        // buffer.
        std::snprintf(name, sizeof name, "/frame-%04d.png", f + 1);
        if (!testing_support::write_png(dir + name, png)) {
            std::fprintf(stderr, "truecolour_frames: %s%s could not be written\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
