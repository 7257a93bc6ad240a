// The window drawn by SDL's renderer: on a GPU, the picture is enlarged there.
//
// Two copies a frame: the picture is enlarged by the largest whole factor that the 4:3
// rectangle holds, with nearest filtering, into a target texture, so that every pixel covers
// the same number of rows and columns; only the rest of the way is smoothed. SDL's renderer
// gives a copy one filter, nearest or linear, and takes no shader from the program, so
// nearest-then-linear cannot be one copy there. Doing the whole factor on the CPU instead would
// upload nine times the bytes and cost the CPU a pass on every frame, which the GPU's second
// copy does not. At a factor of 1 the first copy would change nothing, and is left out.
#pragma once

#include <memory>

#include <SDL.h>

#include "display/window/drawing.h"

namespace display {

class RendererDrawing final : public Drawing {
public:
    // Throws when SDL has no renderer for the window, or no texture for the picture.
    explicit RendererDrawing(SDL_Window* window);
    ~RendererDrawing() override;
    RendererDrawing(const RendererDrawing&) = delete;
    RendererDrawing& operator=(const RendererDrawing&) = delete;

    void upload(const Snapshot& snapshot) override;
    bool draw() override;
    void restore(const Snapshot* shown) override;

private:
    struct Textures;

    bool make_textures();
    SDL_Texture* enlarged(int factor);

    SDL_Renderer* renderer_ = nullptr;
    SDL_RendererInfo info_{};
    std::unique_ptr<Textures> textures_;
};

}  // namespace display
