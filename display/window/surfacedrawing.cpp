#include "display/window/surfacedrawing.h"

namespace display {

namespace {

constexpr int kBytesPerPixel = 4;

// The DAC's colours in the surface's own pixel format.
std::array<std::uint32_t, 256> colours_for(const SDL_PixelFormat* format, const Palette& dac)
{
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        std::uint32_t rgb = rgb_of(dac, i);
        colours[i] =
            SDL_MapRGB(format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    return colours;
}

}  // namespace

bool has_cpu_surface(SDL_Window* window)
{
    if (SDL_BYTESPERPIXEL(SDL_GetWindowPixelFormat(window)) != kBytesPerPixel)
        return false;
    // SDL would otherwise draw the surface through a renderer of its own, which is what this
    // drawing is there to avoid. Read once, at the first surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    return surface != nullptr && surface->format->BytesPerPixel == kBytesPerPixel;
}

std::unique_ptr<SurfaceDrawing> SurfaceDrawing::open(SDL_Window* window)
{
    if (!has_cpu_surface(window))
        return nullptr;
    return std::unique_ptr<SurfaceDrawing>(new SurfaceDrawing(window));
}

void SurfaceDrawing::upload(const Snapshot& snapshot) { shown_ = snapshot; }

bool SurfaceDrawing::draw()
{
    // The surface is made anew after every change of the window's size.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != kBytesPerPixel)
        return false;
    SDL_Rect area = fit_four_by_three(surface->w, surface->h);
    if (area.w <= 0 || area.h <= 0)
        return false;
    if (!map_ || map_->width() != area.w || map_->height() != area.h)
        map_.emplace(area.w, area.h);
    draw_bars(surface, area);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    auto* top_left = static_cast<std::uint8_t*>(surface->pixels) +
                     static_cast<std::ptrdiff_t>(area.y) * surface->pitch +
                     static_cast<std::ptrdiff_t>(area.x) * kBytesPerPixel;
    map_->draw(shown_.pixels, colours_for(surface->format, shown_.dac), top_left, surface->pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    return SDL_UpdateWindowSurface(window_) == 0;
}

// The bars around the picture, every time: a new surface holds nothing in particular.
void SurfaceDrawing::draw_bars(SDL_Surface* surface, const SDL_Rect& area) const
{
    std::array<SDL_Rect, 4> bars{{
        {0, 0, surface->w, area.y},
        {0, area.y + area.h, surface->w, surface->h - area.y - area.h},
        {0, area.y, area.x, area.h},
        {area.x + area.w, area.y, surface->w - area.x - area.w, area.h},
    }};
    Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0)
            SDL_FillRect(surface, &bar, black);
    }
}

}  // namespace display
