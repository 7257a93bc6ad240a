// True-colour frames (r, g, b, a) made by formula, for the tests and the benchmark of colour
// reduction: one like a photograph (smooth light over many hues, a little grain, thousands of
// colours) and one like pixel art (flat shapes in a few hundred shaded colours), each moving a
// little from frame to frame, as an animation's frames do.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_support {

inline std::uint8_t to_byte(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

inline std::vector<std::uint8_t> photo_like(int width, int height, int frame)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(width * height * 4));
    std::uint32_t grain = 12345u + static_cast<std::uint32_t>(frame);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            double light = 0.55 + 0.45 * std::sin(3.1 * u + 2.3 * v + 0.05 * frame);
            grain = grain * 1664525u + 1013904223u;
            double noise = static_cast<double>(grain >> 28) - 7.5;
            rgba.push_back(to_byte(255 * light * (0.5 + 0.5 * std::sin(6.0 * u + 0.1 * frame)) + noise));
            rgba.push_back(to_byte(255 * light * (0.5 + 0.5 * std::cos(4.0 * v - 0.07 * frame)) + noise));
            rgba.push_back(to_byte(255 * light * (0.5 + 0.5 * std::sin(5.0 * (u + v))) + noise));
            rgba.push_back(255);
        }
    return rgba;
}

// Tiles of 20 hues in 16 shades each (320 colours), and a square that walks across them.
inline std::vector<std::uint8_t> pixel_art(int width, int height, int frame)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int hue = (x / 16 + y / 16 * 3) % 20, shade = (x / 4 + y / 8) % 16;
            bool sprite = x >= 4 * frame && x < 4 * frame + 24 && y >= 40 && y < 64;
            double h = hue * 0.314, s = 0.3 + shade * 0.045;
            rgba.push_back(sprite ? 255 : to_byte(255 * s * (0.5 + 0.5 * std::cos(h))));
            rgba.push_back(sprite ? 240 : to_byte(255 * s * (0.5 + 0.5 * std::cos(h - 2.1))));
            rgba.push_back(sprite ? 32 : to_byte(255 * s * (0.5 + 0.5 * std::cos(h + 2.1))));
            rgba.push_back(255);
        }
    return rgba;
}

}  // namespace testing_support
