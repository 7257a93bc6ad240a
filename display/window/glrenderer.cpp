#include "display/window/glrenderer.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace display {

namespace {

// From SDL_opengl.h, which would bring the whole of OpenGL's declarations in for two of them.
constexpr unsigned kGlRenderer = 0x1F01;
using GetString = const unsigned char* (*)(unsigned);

bool contains_ignoring_case(std::string_view text, std::string_view word)
{
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    auto found = std::search(text.begin(), text.end(), word.begin(), word.end(),
                             [&](char a, char b) { return lower(a) == lower(b); });
    return found != text.end();
}

}  // namespace

std::optional<std::string> gl_renderer_of(SDL_Window* window)
{
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
        return std::nullopt;
    std::optional<std::string> name;
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get_string != nullptr) {
        if (const unsigned char* text = get_string(kGlRenderer))
            name = reinterpret_cast<const char*>(text);
    }
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    return name;
}

bool is_software_rasteriser(std::string_view renderer)
{
    // "Software Rasterizer" is swrast's and Apple's older name, "Mesa X11" Mesa's old Xlib
    // driver; "GDI Generic" is Windows' own OpenGL 1.1; "Microsoft Basic Render Driver" is
    // Direct3D's WARP under Mesa's d3d12 driver; SwiftShader is Google's CPU renderer.
    constexpr std::array<std::string_view, 9> software = {
        "llvmpipe",
        "softpipe",
        "swrast",
        "software rasterizer",
        "software renderer",
        "gdi generic",
        "microsoft basic render driver",
        "swiftshader",
        "mesa x11",
    };
    return std::any_of(software.begin(), software.end(),
                       [&](std::string_view name) { return contains_ignoring_case(renderer, name); });
}

}  // namespace display
