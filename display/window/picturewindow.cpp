#include "display/window/picturewindow.h"

#include <utility>

#include <SDL.h>

#include "display/window/xwindowloss.h"

namespace display {

namespace {

// Where the screen's size cannot be asked, the window opens as for a screen of this size.
constexpr Size kUsualScreen{1280, 1024};
// Smaller than this, a window is hard to get hold of.
constexpr int kSmallest = 64;

Size usable_screen(SDL_Window* window)
{
    SDL_Rect bounds{};
    int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
        return kUsualScreen;
    return {bounds.w, bounds.h};
}

Size opening_size(const Picture& picture, SDL_Window* window)
{
    return window_size({picture.width, picture.height}, picture.shape, usable_screen(window));
}

// The screen's size before any window is open: SDL's video is up once the first window is.
Size first_size(const Picture& picture)
{
    return window_size({picture.width, picture.height}, picture.shape, kUsualScreen);
}

std::optional<KeyPress> key_of(const SDL_KeyboardEvent& event)
{
    bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    switch (event.keysym.sym) {
    case SDLK_RIGHT: return KeyPress{Key::kRight};
    case SDLK_LEFT: return KeyPress{Key::kLeft};
    case SDLK_HOME: return KeyPress{Key::kHome};
    case SDLK_PAGEDOWN: return KeyPress{Key::kPageDown};
    case SDLK_PAGEUP: return KeyPress{Key::kPageUp};
    case SDLK_ESCAPE: return KeyPress{Key::kEscape};
    case SDLK_F11: return KeyPress{Key::kF11};
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyPress{Key::kEnter, 0, alt};
    case SDLK_KP_PLUS: return KeyPress{Key::kCharacter, U'+'};
    case SDLK_KP_MINUS: return KeyPress{Key::kCharacter, U'-'};
    default: break;
    }
    // Characters come as text, as the keyboard's layout makes them; a key that types nothing
    // (a modifier, a function key) is any other key.
    if (is_modifier(event.keysym.sym) || (event.keysym.sym >= 32 && event.keysym.sym < 127 && !alt &&
                                          (event.keysym.mod & KMOD_CTRL) == 0))
        return std::nullopt;
    return KeyPress{Key::kOther};
}

}  // namespace

PictureWindow::PictureWindow(const Picture& first)
    : window_("vumo-view", first_size(first).width, first_size(first).height)
{
    SDL_SetWindowMinimumSize(window_.sdl(), kSmallest, kSmallest);
    if (window_.on_cpu())
        drawing_ = surface_picture_drawing(window_.sdl());
    if (!drawing_)
        drawing_ = renderer_picture_drawing(window_.sdl());
    fit_to(first);
    watch_window(window_.sdl());
    SDL_StartTextInput();
}

void PictureWindow::fit_to(const Picture& picture)
{
    Size size{picture.width, picture.height};
    if (size == fitted_for_ && picture.shape == fitted_shape_)
        return;
    fitted_for_ = size;
    fitted_shape_ = picture.shape;
    if (window_.fullscreen())
        return;
    Size window = opening_size(picture, window_.sdl());
    // The size is in the screen's points; on a screen of more pixels than points the picture's
    // multiple is then in points too, as every other window's contents are.
    SDL_SetWindowSize(window_.sdl(), window.width, window.height);
    SDL_SetWindowPosition(window_.sdl(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    dirty_ = true;
}

void PictureWindow::show(Picture& picture)
{
    if (picture.width != shown_.width || picture.height != shown_.height || picture.shape != shown_.shape)
        zoom_ = {};
    std::swap(shown_, picture);
    drawing_->upload(shown_);
    dirty_ = true;
    if (!visible_) {
        SDL_ShowWindow(window_.sdl());
        visible_ = true;
    }
}

void PictureWindow::set_title(const std::string& title) { SDL_SetWindowTitle(window_.sdl(), title.c_str()); }

void PictureWindow::toggle_fullscreen()
{
    window_.toggle_fullscreen();
    dirty_ = true;
}

void PictureWindow::set_zoom(Zoom zoom)
{
    zoom_ = zoom;
    dirty_ = true;
}

Zoom PictureWindow::next_zoom() const
{
    return display::next_zoom(zoom_, drawing_->area(), {shown_.width, shown_.height}, shown_.shape);
}

double PictureWindow::refresh_seconds() const
{
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_.sdl());
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0 || mode.refresh_rate <= 0)
        return 1.0 / 60;
    return 1.0 / mode.refresh_rate;
}

void PictureWindow::draw()
{
    if (!dirty_ || !visible_ || !is_showable(shown_))
        return;
    dirty_ = false;
    Size area = drawing_->area();
    if (area.width <= 0 || area.height <= 0)
        return;
    Box box = zoomed_box(zoom_, area, {shown_.width, shown_.height}, shown_.shape);
    if (drawing_->draw(shown_, box) && !first_shown_)
        first_shown_ = std::chrono::steady_clock::now();
}

std::optional<WindowEvent> PictureWindow::wait(std::optional<std::chrono::steady_clock::time_point> deadline)
{
    for (;;) {
        draw();
        SDL_Event event;
        bool got = false;
        if (!deadline) {
            got = SDL_WaitEvent(&event) != 0;
        } else {
            auto left = *deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                return std::nullopt;
            // Rounded up, so that the wait never ends before the deadline.
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            got = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(ms, 1 << 30))) != 0;
            if (!got && std::chrono::steady_clock::now() >= *deadline)
                return std::nullopt;
        }
        if (!got)
            continue;
        if (std::optional<WindowEvent> result = handle(event))
            return result;
    }
}

std::optional<WindowEvent> PictureWindow::handle(const SDL_Event& event)
{
    if (destroyed(event, window_.sdl()))
        return WindowEvent{WindowEvent::Kind::kClosed, {}};
    switch (event.type) {
    case SDL_QUIT: return WindowEvent{WindowEvent::Kind::kClosed, {}};
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            return WindowEvent{WindowEvent::Kind::kClosed, {}};
        dirty_ = true;
        return std::nullopt;
    case SDL_RENDER_DEVICE_RESET:
        drawing_->restore(shown_);
        dirty_ = true;
        return std::nullopt;
    case SDL_RENDER_TARGETS_RESET: dirty_ = true; return std::nullopt;
    case SDL_TEXTINPUT: {
        // One character a key; only the first byte matters to the keys, all of which are ASCII.
        auto c = static_cast<unsigned char>(event.text.text[0]);
        if (c == 0)
            return std::nullopt;
        return WindowEvent{WindowEvent::Kind::kKey, {Key::kCharacter, c < 128 ? char32_t{c} : U'\0'}};
    }
    case SDL_KEYDOWN:
        if (std::optional<KeyPress> key = key_of(event.key))
            return WindowEvent{WindowEvent::Kind::kKey, *key};
        return std::nullopt;
    default: return std::nullopt;
    }
}

}  // namespace display
