// How the window's picture reaches its pixels. Two ways: SDL's renderer (OpenGL or whatever
// the host has, the picture enlarged on the GPU), or the window's own surface, drawn by the CPU
// where the renderer would only be a software rasteriser. The window holds one of them.
#pragma once

#include <algorithm>

#include <SDL.h>

#include "display/picture.h"

namespace display {

class Drawing {
public:
    virtual ~Drawing() = default;
    // Takes the newest snapshot in; the next draw() shows it.
    virtual void upload(const Snapshot& snapshot) = 0;
    // Draws the last snapshot taken in over the whole drawable area, bars and all, and shows
    // it. Returns false when nothing could be drawn.
    virtual bool draw() = 0;
    // After the host lost what the drawing kept on its device (a renderer's device reset).
    virtual void restore(const Snapshot* shown) = 0;
};

// The largest 4:3 rectangle that fits in the drawable area, centred; the rest is black bars.
inline SDL_Rect fit_four_by_three(int width, int height)
{
    int w = std::min(width, height * 4 / 3);
    int h = std::min(height, w * 3 / 4);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace display
