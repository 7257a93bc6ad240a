// SDL's video and one window on the host's display, made hidden, with what both of vumo's
// windows need around it: the drivers that reach a person, a server that resets, the choice of
// drawing on the CPU or through SDL's renderer, and fullscreen where no window manager makes it.
#pragma once

#include <memory>
#include <optional>

#include <SDL.h>

namespace display {

// SDL found no display: not a failure of the host, just the answer that no window can be shown.
struct NoDisplay {};

// F11 or Alt+Enter.
bool toggles_fullscreen(const SDL_Keysym& key);
// Pressed on their own these end nothing: Alt is half of Alt+Enter.
bool is_modifier(SDL_Keycode key);

// SIGPIPE blocked on the calling thread, which writes the display's connection.
void keep_broken_connections_quiet();

class SdlWindow {
public:
    // Brings SDL's video up and makes the window, hidden, `width` x `height`, titled `program`,
    // whose lines (a display that cannot be reached) start with it; `program` lives as long as the
    // process. Throws NoDisplay where no display reaches a person, std::runtime_error where SDL fails.
    SdlWindow(const char* program, int width, int height);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* sdl() const { return window_.get(); }
    // Whether the CPU is to draw into the window's surface, rather than SDL's renderer.
    bool on_cpu() const { return on_cpu_; }
    void toggle_fullscreen();
    bool fullscreen() const;

private:
    struct Session;
    struct WindowDeleter {
        void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    };

    void open_window(int width, int height);
    SDL_Window* create_window(bool with_gl, int width, int height) const;
    bool gpu_behind() const;
    void fill_screen();
    void leave_screen();

    const char* program_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    bool on_cpu_ = false;
    std::optional<SDL_Rect> windowed_;  // while made as large as the screen by hand
};

}  // namespace display
