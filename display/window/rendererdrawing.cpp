#include "display/window/rendererdrawing.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "display/window/sdlerror.h"

namespace display {

namespace {

struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// The largest whole factor that the rectangle holds and the renderer can make a texture for.
int whole_factor(const SDL_Rect& area, const SDL_RendererInfo& info)
{
    int factor = std::min(area.w / kPictureWidth, area.h / kPictureHeight);
    if (info.max_texture_width > 0 && info.max_texture_height > 0)
        factor = std::min({factor, info.max_texture_width / kPictureWidth, info.max_texture_height / kPictureHeight});
    return std::max(factor, 1);
}

// The texture is ARGB, opaque.
std::array<std::uint32_t, 256> colours_of(const Palette& dac)
{
    std::array<std::uint32_t, 256> colours = rgb_colours(dac);
    for (std::uint32_t& colour : colours)
        colour |= 0xFF000000u;
    return colours;
}

}  // namespace

struct RendererDrawing::Textures {
    TexturePtr picture;   // 320 x 200, the DAC's colours looked up
    TexturePtr enlarged;  // the picture enlarged by factor, nearest
    int factor = 0;
};

RendererDrawing::RendererDrawing(SDL_Window* window)
{
    // Vsync spares the host work where it has it; nothing is paced by it.
    renderer_ = SDL_CreateRenderer(window, -1,
                                   SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr)
        renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ == nullptr)
        fail("no renderer");
    const char* missing = nullptr;
    if (SDL_GetRendererInfo(renderer_, &info_) != 0)
        missing = "no renderer information";
    else if (!make_textures())
        missing = "no texture for the picture";
    if (missing != nullptr) {
        SDL_DestroyRenderer(renderer_);
        fail(missing);
    }
}

RendererDrawing::~RendererDrawing()
{
    textures_.reset();
    SDL_DestroyRenderer(renderer_);
}

// Also after the renderer lost its textures, which some hosts do when the device resets.
bool RendererDrawing::make_textures()
{
    auto textures = std::make_unique<Textures>();
    textures->picture.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                              kPictureWidth, kPictureHeight));
    if (!textures->picture)
        return false;
    SDL_SetTextureBlendMode(textures->picture.get(), SDL_BLENDMODE_NONE);
    textures_ = std::move(textures);
    return true;
}

void RendererDrawing::restore(const Snapshot* shown)
{
    textures_.reset();
    if (make_textures() && shown != nullptr)
        upload(*shown);
}

void RendererDrawing::upload(const Snapshot& snapshot)
{
    std::array<std::uint32_t, 256> colours = colours_of(snapshot.dac);
    void* pixels = nullptr;
    int pitch = 0;
    if (!textures_ || SDL_LockTexture(textures_->picture.get(), nullptr, &pixels, &pitch) != 0)
        return;
    auto* rows = static_cast<std::uint8_t*>(pixels);
    for (int y = 0; y < kPictureHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(rows + y * pitch);
        const std::uint8_t* indices = snapshot.pixels.data() + y * kPictureWidth;
        for (int x = 0; x < kPictureWidth; ++x)
            row[x] = colours[indices[x]];
    }
    SDL_UnlockTexture(textures_->picture.get());
}

bool RendererDrawing::draw()
{
    if (!textures_)
        return false;
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_Rect area = fit_four_by_three(width, height);
    SDL_Texture* picture = textures_->picture.get();
    SDL_Texture* source = picture;
    int factor = whole_factor(area, info_);
    SDL_Texture* scaled = factor > 1 ? enlarged(factor) : nullptr;
    if (scaled != nullptr && SDL_SetRenderTarget(renderer_, scaled) == 0) {
        SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_, picture, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        source = scaled;
    }
    // Without the enlarged picture (a factor of 1, or no target texture to be had) the picture
    // is smoothed in one step.
    SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, nullptr, &area);
    SDL_RenderPresent(renderer_);
    return true;
}

// The picture enlarged by `factor`, made anew when the factor changes; null when the renderer
// cannot make it.
SDL_Texture* RendererDrawing::enlarged(int factor)
{
    if (factor != textures_->factor) {
        textures_->factor = factor;
        textures_->enlarged.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                                    kPictureWidth * factor, kPictureHeight * factor));
        if (textures_->enlarged)
            SDL_SetTextureBlendMode(textures_->enlarged.get(), SDL_BLENDMODE_NONE);
    }
    return textures_->enlarged.get();
}

}  // namespace display
