// The window drawn by the CPU into its own surface, with no renderer and no OpenGL: where the
// renderer would be a software rasteriser, one nearest-neighbour pass straight into the pixels
// that the display shows costs a fraction of a rasteriser's passes, and no shader is compiled.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <SDL.h>

#include "display/window/drawing.h"
#include "display/window/nearestmap.h"

namespace display {

// Whether the window has a surface of 32-bit pixels that the CPU can draw in, SDL's video driver
// a framebuffer of its own; asks SDL to draw that surface without a renderer of its own.
bool has_cpu_surface(SDL_Window* window);

class SurfaceDrawing final : public Drawing {
public:
    // Null when the window has no surface that this can draw in: SDL's video driver has no
    // framebuffer of its own, or the display's pixels are not 32 bits.
    static std::unique_ptr<SurfaceDrawing> open(SDL_Window* window);

    void upload(const Snapshot& snapshot) override;
    bool draw() override;
    void restore(const Snapshot*) override {}

private:
    explicit SurfaceDrawing(SDL_Window* window) : window_(window) {}
    void draw_bars(SDL_Surface* surface, const SDL_Rect& area) const;

    SDL_Window* window_;
    Snapshot shown_{};               // a copy: the hand-off reuses its slots
    std::optional<NearestMap> map_;  // for the rectangle of the last draw
};

}  // namespace display
