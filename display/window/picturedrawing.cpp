/*
 * Puts a paletted picture into an SDL window, either by writing the window's surface on the CPU or
 * through an SDL renderer and a texture. The two treat the calls differently. The surface way
 * works from the picture given to draw() and keeps only a scaling map between frames. The renderer
 * way copies the picture into its texture in upload(), and draw() shows that texture whatever
 * picture it is given, so a new picture has to be uploaded before it is drawn.
 */
#include "display/window/picturedrawing.h"

#include <array>
#include <cstdint>

#include "display/picturescaling.h"
#include "display/window/sdlerror.h"
#include "display/window/surfacedrawing.h"

namespace display {

namespace {

constexpr int kBytesPerPixel = 4;

SDL_Rect rect_of(Box box) { return {box.x, box.y, box.width, box.height}; }

// The black around `box` in `area`: up to four bars.
std::array<SDL_Rect, 4> bars_around(Box box, Size area)
{
    // The upper and lower bars span the full width and the side bars only the box's height, so
    // none overlap. For a box of 800 x 600 at (100, 0) in an area of 1000 x 600, the first two
    // have height 0 and the sides are 100 wide, at x = 0 and x = 900.
    return {{
        {0, 0, area.width, box.y},
        {0, box.y + box.height, area.width, area.height - box.y - box.height},
        {0, box.y, box.x, box.height},
        {box.x + box.width, box.y, area.width - box.x - box.width, box.height},
    }};
}

class SurfacePictureDrawing final : public PictureDrawing {
public:
    explicit SurfacePictureDrawing(SDL_Window* window) : window_(window) {}

    // Nothing is stored, as draw() reads the picture it is handed.
    void upload(const Picture&) override {}
    void restore(const Picture&) override {}

    Size area() const override
    {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        return surface == nullptr ? Size{} : Size{surface->w, surface->h};
    }

    bool draw(const Picture& picture, Box box) override
    {
        // The surface is made anew after every change of the window's size.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        // The map writes 32-bit pixels, so a surface of another depth is refused before anything
        // is written to it.
        if (surface == nullptr || surface->format->BytesPerPixel != kBytesPerPixel || !is_showable(picture))
            return false;
        Size area{surface->w, surface->h};
        // The box may reach beyond the surface, and pixels may be written only inside it.
        Box visible = visible_part(box, area);
        Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
        for (const SDL_Rect& bar : bars_around(visible, area)) {
            // Where the picture touches an edge, its bar has no width or no height.
            if (bar.w > 0 && bar.h > 0)
                SDL_FillRect(surface, &bar, black);
        }
        if (visible.width > 0 && visible.height > 0)
            draw_picture(surface, picture, box, visible);
        return SDL_UpdateWindowSurface(window_) == 0;
    }

private:
    void draw_picture(SDL_Surface* surface, const Picture& picture, Box box, Box visible)
    {
        Size size{picture.width, picture.height};
        // The tables depend only on these three values, so they are rebuilt when one changes and
        // reused otherwise.
        if (!map_ || map_box_ != box || map_visible_ != visible || map_picture_ != size) {
            map_.emplace(box, visible, size);
            map_box_ = box;
            map_visible_ = visible;
            map_picture_ = size;
        }
        // The picture's colours hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
        // 0x00FF8000 is split into 255, 128 and 0, then packed in the surface's own order.
        std::array<std::uint32_t, 256> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            std::uint32_t rgb = picture.colours[i];
            colours[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                                    static_cast<Uint8>(rgb));
        }
        // A surface that needs locking has a valid `pixels` pointer only while locked, so the
        // address is taken after this.
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
            return;
        // With the visible part at (100, 20) and a pitch of 4000, the first pixel lies 20 * 4000 +
        // 100 * 4 = 80400 bytes in.
        auto* top_left = static_cast<std::uint8_t*>(surface->pixels) +
                         static_cast<std::ptrdiff_t>(visible.y) * surface->pitch +
                         static_cast<std::ptrdiff_t>(visible.x) * kBytesPerPixel;
        map_->draw(picture.indices.data(), colours, top_left, surface->pitch);
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
    }

    SDL_Window* window_;
    std::optional<NearestMap> map_;
    // What map_ was built for; compared only once map_ holds a map.
    Box map_box_, map_visible_;
    Size map_picture_;
};

struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

class RendererPictureDrawing final : public PictureDrawing {
public:
    explicit RendererPictureDrawing(SDL_Window* window)
    {
        // Vsync spares the host work where it has it; nothing is paced by it.
        renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ == nullptr)
            renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr)
            fail("no renderer");
        if (SDL_GetRendererInfo(renderer_, &info_) != 0) {
            // The destructor does not run for an object whose constructor was left by an
            // exception, so the renderer is released by hand.
            SDL_DestroyRenderer(renderer_);
            fail("no renderer information");
        }
    }

    ~RendererPictureDrawing() override
    {
        // Destroying a renderer frees its textures too, so the texture goes first; left to the
        // member's own destructor, it would be destroyed after its renderer.
        texture_.reset();
        SDL_DestroyRenderer(renderer_);
    }
    RendererPictureDrawing(const RendererPictureDrawing&) = delete;
    RendererPictureDrawing& operator=(const RendererPictureDrawing&) = delete;

    Size area() const override
    {
        Size size;
        // The size is in output pixels, which can outnumber the window's units on a high-density
        // display.
        SDL_GetRendererOutputSize(renderer_, &size.width, &size.height);
        return size;
    }

    void upload(const Picture& picture) override
    {
        // The texture stays as it was, so draw() goes on showing the last picture taken in.
        if (!is_showable(picture))
            return;
        // A renderer that names no limit reports 0, and kLargestSide is used for that side.
        Size limit{info_.max_texture_width > 0 ? info_.max_texture_width : kLargestSide,
                   info_.max_texture_height > 0 ? info_.max_texture_height : kLargestSide};
        // One side over its limit is enough: a picture 5000 wide under a limit of 4096 is scaled
        // down before it goes into a texture.
        if (picture.width > limit.width || picture.height > limit.height)
            fill(scaled_within(picture, limit));
        else
            fill(picture);
    }

    void restore(const Picture& shown) override
    {
        // Dropping the texture makes fill() create a new one even though the picture's size has
        // not changed.
        texture_.reset();
        texture_size_ = {};
        upload(shown);
    }

    bool draw(const Picture&, Box box) override
    {
        // The clear paints the bars, so it comes before the copy; without a texture the window is
        // simply black.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (texture_) {
            SDL_Rect target = rect_of(box);
            SDL_RenderCopy(renderer_, texture_.get(), nullptr, &target);
        }
        SDL_RenderPresent(renderer_);
        return true;
    }

private:
    void fill(const Picture& picture)
    {
        Size size{picture.width, picture.height};
        // A texture's size is fixed when it is made, so a picture of another size needs a new one.
        // Testing texture_ as well makes the next upload try again after a failed creation.
        if (!texture_ || texture_size_ != size) {
            texture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             size.width, size.height));
            texture_size_ = size;
            if (!texture_)
                return;
            SDL_SetTextureBlendMode(texture_.get(), SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) != 0)
            return;
        // Works on a copy, so the picture's own colours keep their top byte; 0x00FF8000 becomes
        // the opaque 0xFFFF8000 that ARGB8888 expects.
        std::array<std::uint32_t, 256> colours = picture.colours;
        for (std::uint32_t& colour : colours)
            colour |= 0xFF000000u;
        auto* rows = static_cast<std::uint8_t*>(pixels);
        const std::uint8_t* indices = picture.indices.data();
        // Locked texture memory need not hold the earlier pixels, so each one is written. The
        // indices run on without gaps, while the texture's rows lie `pitch` bytes apart, which can
        // be more than width * 4.
        for (int y = 0; y < size.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch);
            for (int x = 0; x < size.width; ++x)
                row[x] = colours[*indices++];
        }
        SDL_UnlockTexture(texture_.get());
    }

    SDL_Renderer* renderer_ = nullptr;
    SDL_RendererInfo info_{};
    std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
    Size texture_size_;
};

}  // namespace

std::unique_ptr<PictureDrawing> surface_picture_drawing(SDL_Window* window)
{
    // Null tells the caller that this way of drawing is not available for the window.
    if (!has_cpu_surface(window))
        return nullptr;
    return std::make_unique<SurfacePictureDrawing>(window);
}

std::unique_ptr<PictureDrawing> renderer_picture_drawing(SDL_Window* window)
{
    return std::make_unique<RendererPictureDrawing>(window);
}

}  // namespace display
