#include "display/window/sdlmonitor.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <SDL.h>

#include "display/picture.h"
#include "display/window/directrendering.h"
#include "display/window/drawing.h"
#include "display/window/glrenderer.h"
#include "display/window/lostwakeups.h"
#include "display/window/rendererdrawing.h"
#include "display/window/sdlerror.h"
#include "display/window/surfacedrawing.h"

namespace display {

namespace {

// The window opens at the size a VGA monitor shows mode 13h.
constexpr int kWindowWidth = kShownWidth;
constexpr int kWindowHeight = kShownHeight;
// Smaller than this, some pixels would vanish altogether.
constexpr int kSmallestWidth = 320;
constexpr int kSmallestHeight = 240;

// What the program's thread tells the main thread, in the code of one SDL user event.
enum Notice : std::int32_t { kNewFrame, kProgramEnded };

// SDL found no display: not a failure of the host, just the answer to the mode query.
struct NoDisplay {};

// SDL's stand-ins for a display when there is none: a window on them would never be seen.
bool is_real_driver(const char* name)
{
    for (const char* stand_in : {"offscreen", "dummy", "evdev"}) {
        if (SDL_strcasecmp(name, stand_in) == 0)
            return false;
    }
    return true;
}

// Without a display SDL falls back to its offscreen driver, and a window there would wait for
// ever to be seen, so only drivers that reach a person are asked for. SDL_VIDEODRIVER set by
// the user still wins over this hint, as it does over any hint of normal priority.
void choose_drivers()
{
    // vumo writes no file and starts no process. Mesa would keep compiled shaders in a cache in
    // the user's home, and without a session bus the D-Bus library would start a helper to look
    // for one; a user's own settings of these still win.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
#ifdef __linux__
    // Wayland's client library complains on standard error when it has no runtime directory to
    // look for a compositor in; without one there is no compositor to find.
    bool wayland_possible = SDL_getenv("XDG_RUNTIME_DIR") != nullptr;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland_possible ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
#endif
    // The host start-up owns SIGINT and SIGTERM: they end the process at once, whatever SDL does.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Window sizes in points, the drawing in the display's own pixels.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
}

bool toggles_fullscreen(const SDL_Keysym& key)
{
    bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0);
}

// Pressed on their own these end nothing: Alt is half of Alt+Enter.
bool is_modifier(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LSHIFT: case SDLK_RSHIFT:
    case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE:
        return true;
    default:
        return false;
    }
}

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

// How the window draws: chosen from what the host has, or set by VUMO_WINDOW_DRAWING, which
// can also put the other path to the test on the same host.
enum class DrawingChoice { kFromTheHost, kRenderer, kSurface };

DrawingChoice drawing_choice()
{
    const char* asked = SDL_getenv("VUMO_WINDOW_DRAWING");
    if (asked != nullptr && SDL_strcasecmp(asked, "renderer") == 0)
        return DrawingChoice::kRenderer;
    if (asked != nullptr && SDL_strcasecmp(asked, "surface") == 0)
        return DrawingChoice::kSurface;
    return DrawingChoice::kFromTheHost;
}

// A display that the user named and that does not answer is a fault of the host, worth a line:
// without it the refusal would look as if vumo had not seen the display at all. Where the user
// chose SDL's driver, that driver, not the X display, is what failed.
void say_why_unreachable()
{
    const char* display = SDL_getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || SDL_getenv("SDL_VIDEODRIVER") != nullptr)
        return;
    std::fprintf(stderr, "vumo: can't reach the display %s: no X server there accepted a connection\n", display);
}

// SDL's video subsystem, for as long as the object lives.
class VideoSession {
public:
    VideoSession()
    {
        choose_drivers();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            say_why_unreachable();
            throw NoDisplay{};
        }
        if (!is_real_driver(SDL_GetCurrentVideoDriver())) {
            SDL_Quit();
            throw NoDisplay{};
        }
        tolerate_lost_wakeups();
    }
    ~VideoSession() { SDL_Quit(); }
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
};

}  // namespace

// The window and what draws into it; the main thread's alone.
class SdlMonitor::Window {
public:
    // Everything a frame needs is made here, hidden, and used once, so that the first frame
    // of the program reaches the screen without start-up costs.
    Window()
    {
        bool on_cpu = open_window(drawing_choice());
        SDL_SetWindowMinimumSize(window_.get(), kSmallestWidth, kSmallestHeight);
        if (on_cpu)
            drawing_ = SurfaceDrawing::open(window_.get());
        if (!drawing_)
            drawing_ = std::make_unique<RendererDrawing>(window_.get());
        auto blank = std::make_unique<Snapshot>();
        upload(*blank);
        draw();
    }

    void upload(const Snapshot& snapshot)
    {
        drawing_->upload(snapshot);
        dirty_ = true;
    }

    void restore(const Snapshot* shown)
    {
        drawing_->restore(shown);
        dirty_ = true;
    }

    void reveal(const std::string& name)
    {
        std::string title = name.empty() ? "vumo" : "vumo - " + name;
        SDL_SetWindowTitle(window_.get(), title.c_str());
        SDL_ShowWindow(window_.get());
        visible_ = true;
        dirty_ = true;
    }

    // Returns whether a frame was presented.
    bool draw()
    {
        if (!dirty_)
            return false;
        dirty_ = false;
        return drawing_->draw();
    }

    void toggle_fullscreen()
    {
        bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        dirty_ = true;
    }

    void mark_dirty() { dirty_ = true; }
    bool visible() const { return visible_; }

private:
    // Makes the window, hidden, and returns whether the CPU is to draw in it. A window that can
    // take OpenGL loads the driver as it is made, which alone costs a good part of a start-up, so
    // it is only made where OpenGL could be more than a software rasteriser; the plain window
    // made first to find that out is never seen.
    bool open_window(DrawingChoice choice)
    {
        window_.reset(create_window(false));
        if (!window_)
            fail("no window");
        if (choice == DrawingChoice::kSurface || (choice == DrawingChoice::kFromTheHost && !may_reach_gpu(window_.get())))
            return true;
        SDL_Window* with_gl = create_window(true);
        // Without OpenGL, SDL's renderer would draw on the CPU too, only less directly.
        if (with_gl == nullptr)
            return choice == DrawingChoice::kFromTheHost;
        window_.reset(with_gl);
        return choice == DrawingChoice::kFromTheHost && !gpu_behind();
    }

    static SDL_Window* create_window(bool with_gl)
    {
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (with_gl ? SDL_WINDOW_OPENGL : 0);
        return SDL_CreateWindow("vumo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight, flags);
    }

    // Whether OpenGL here runs on a GPU: the driver is asked by name, with a context that is
    // dropped again at once, so that a software rasteriser compiles no shader and draws nothing.
    // A driver that cannot be asked is taken for a GPU, as SDL's renderer would be.
    bool gpu_behind() const
    {
        std::optional<std::string> renderer = gl_renderer_of(window_.get());
        return !renderer || !is_software_rasteriser(*renderer);
    }

    VideoSession session_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<Drawing> drawing_;
    bool visible_ = false;
    bool dirty_ = false;
};

SdlMonitor::SdlMonitor() = default;

SdlMonitor::~SdlMonitor()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    pending_.notify_one();
    if (waker_.joinable())
        waker_.join();
}

bool SdlMonitor::shows_mode13h()
{
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [this] { return mode13h_.has_value(); });
    return *mode13h_;
}

void SdlMonitor::set_title(const std::string& name)
{
    std::lock_guard lock(mutex_);
    title_ = name;
}

void SdlMonitor::show(const Snapshot& snapshot)
{
    showed_ = true;
    if (handoff_.publish(snapshot))
        notify(kNewFrame);
}

bool SdlMonitor::program_ended()
{
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    notify(kProgramEnded);
    return showed_;
}

void SdlMonitor::notify(std::int32_t code)
{
    {
        std::lock_guard lock(mutex_);
        (code == kProgramEnded ? end_pending_ : frame_pending_) = true;
    }
    pending_.notify_one();
}

// Notices that came before the display was ready have waited here for it.
void SdlMonitor::wake_display()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        pending_.wait(lock, [this] { return frame_pending_ || end_pending_ || stopping_; });
        if (stopping_)
            return;
        bool frame = std::exchange(frame_pending_, false);
        bool end = std::exchange(end_pending_, false);
        lock.unlock();
        // The last frame is published before the end, so its notice goes first.
        if (frame)
            push(kNewFrame);
        if (end)
            push(kProgramEnded);
        lock.lock();
    }
}

void SdlMonitor::push(std::int32_t code) const
{
    SDL_Event event{};
    event.type = event_type_;
    event.user.code = code;
    SDL_PushEvent(&event);
}

bool SdlMonitor::open()
{
    try {
        window_ = std::make_unique<Window>();
        event_type_ = SDL_RegisterEvents(1);
        if (event_type_ == static_cast<std::uint32_t>(-1))
            fail("no event for the program's notices");
        waker_ = std::thread([this] { wake_display(); });
    } catch (const NoDisplay&) {
        window_.reset();
    } catch (const std::exception& failure) {
        window_.reset();
        std::fprintf(stderr, "vumo: can't open a window: %s\n", failure.what());
    }
    bool ready = window_ != nullptr;
    {
        std::lock_guard lock(mutex_);
        mode13h_ = ready;
    }
    answered_.notify_all();
    return ready;
}

SdlMonitor::Ending SdlMonitor::run() { return event_loop(); }

void SdlMonitor::hold()
{
    if (window_ != nullptr && window_->visible() && !dismissed_)
        event_loop();
}

SdlMonitor::Ending SdlMonitor::event_loop()
{
    for (;;) {
        draw();
        SDL_Event event;
        if (SDL_WaitEvent(&event) == 0) {
            std::fprintf(stderr, "vumo: the window stopped answering: %s\n", SDL_GetError());
            return closing();
        }
        do {
            if (std::optional<Ending> ending = handle(event))
                return *ending;
        } while (SDL_PollEvent(&event) != 0);
    }
}

std::optional<SdlMonitor::Ending> SdlMonitor::handle(const SDL_Event& event)
{
    if (event.type == event_type_) {
        take_newest();
        if (event.user.code != kProgramEnded)
            return std::nullopt;
        end_seen_ = true;
        return Ending::kProgramEnded;
    }
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            return closing();
        window_->mark_dirty();
        return std::nullopt;
    case SDL_QUIT:
        return closing();
    case SDL_KEYDOWN:
        return handle_key(event);
    case SDL_RENDER_DEVICE_RESET:
        window_->restore(shown_);
        return std::nullopt;
    case SDL_RENDER_TARGETS_RESET:
        window_->mark_dirty();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// During playback keys do nothing but toggle fullscreen; once the program has ended, any other
// key dismisses its last frame.
std::optional<SdlMonitor::Ending> SdlMonitor::handle_key(const SDL_Event& event)
{
    const SDL_KeyboardEvent& key = event.key;
    if (toggles_fullscreen(key.keysym)) {
        window_->toggle_fullscreen();
        return std::nullopt;
    }
    if (!end_seen_ || key.repeat != 0 || is_modifier(key.keysym.sym))
        return std::nullopt;
    dismissed_ = true;
    return Ending::kProgramEnded;
}

// A closed window is gone for good, whether or not the program has ended.
SdlMonitor::Ending SdlMonitor::closing()
{
    dismissed_ = true;
    std::lock_guard lock(mutex_);
    return ended_ ? Ending::kProgramEnded : Ending::kClosed;
}

void SdlMonitor::draw()
{
    if (!window_->draw() || !window_->visible())
        return;
    auto now = std::chrono::steady_clock::now();
    if (!first_frame_)
        first_frame_ = now;
    if (unpresented_ && present_observer_)
        present_observer_(now - *unpresented_);
    unpresented_.reset();
}

void SdlMonitor::take_newest()
{
    const Snapshot* newest = handoff_.take();
    if (newest == nullptr)
        return;
    shown_ = newest;
    unpresented_ = handoff_.taken_published();
    window_->upload(*newest);
    if (!window_->visible()) {
        std::string name;
        {
            std::lock_guard lock(mutex_);
            name = title_;
        }
        window_->reveal(name);
    }
}

}  // namespace display
