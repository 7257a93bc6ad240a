// How the viewer's window puts a picture of any size on its pixels, with sharp pixels: by the
// CPU into the window's own surface (one nearest-neighbour pass, as vumo's window draws where
// the renderer would be a software rasteriser), or through SDL's renderer, the picture a texture
// enlarged with nearest filtering. A picture larger than the renderer's textures is reduced on
// the CPU first.
#pragma once

#include <memory>
#include <optional>

#include <SDL.h>

#include "display/picture.h"
#include "display/pictureshape.h"
#include "display/window/nearestmap.h"

namespace display {

class PictureDrawing {
public:
    virtual ~PictureDrawing() = default;
    // Takes a new picture in, where the drawing keeps one of its own (a texture).
    virtual void upload(const Picture& picture) = 0;
    // The drawable area in device pixels.
    virtual Size area() const = 0;
    // Draws `picture`, the one last taken in, on `box` (which may reach past the area), black
    // around it, and shows it. False when nothing could be drawn.
    virtual bool draw(const Picture& picture, Box box) = 0;
    // After the host lost what the drawing kept on its device.
    virtual void restore(const Picture& shown) = 0;
};

// Null where the window has no 32-bit surface to draw in.
std::unique_ptr<PictureDrawing> surface_picture_drawing(SDL_Window* window);
// Throws where SDL has no renderer for the window.
std::unique_ptr<PictureDrawing> renderer_picture_drawing(SDL_Window* window);

}  // namespace display
