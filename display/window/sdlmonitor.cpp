#include "display/window/sdlmonitor.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <pthread.h>

#include <SDL.h>

#include "display/picture.h"
#include "display/window/directrendering.h"
#include "display/window/drawing.h"
#include "display/window/glrenderer.h"
#include "display/window/rendererdrawing.h"
#include "display/window/sdlerror.h"
#include "display/window/surfacedrawing.h"
#include "display/window/wakeup.h"
#include "display/window/xeventwait.h"
#include "display/window/xserverprobe.h"
#include "display/window/xwindowloss.h"
#include "display/window/xwindowmanager.h"

namespace display {

namespace {

// The window opens at the size a VGA monitor shows mode 13h.
constexpr int kWindowWidth = kShownWidth;
constexpr int kWindowHeight = kShownHeight;
// Smaller than this, some pixels would vanish altogether.
constexpr int kSmallestWidth = 320;
constexpr int kSmallestHeight = 240;

// What the program's thread tells the main thread.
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
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE: return true;
    default: return false;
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

// Whether SDL's X driver may be the one to reach the display: where the user chose another,
// the X display is not what failed.
bool x_may_serve()
{
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    return driver == nullptr || SDL_strcasecmp(driver, "x11") == 0;
}

// A display that the user named and that does not answer is a fault of the host, worth a line:
// without it the refusal would look as if vumo had not seen the display at all.
void say_why_unreachable(bool closed)
{
    const char* display = SDL_getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || SDL_getenv("SDL_VIDEODRIVER") != nullptr)
        return;
    const char* why = closed ? "the X server there closed every connection" : "no X server there accepted a connection";
    std::fprintf(stderr, "vumo: can't reach the display %s: %s\n", display, why);
}

// An X server that resets (when its last client leaves, unless started with -noreset) closes
// a connection that arrives meanwhile. When SDL finds no display, the server is asked directly:
// one that closes that connection too, or that accepts it (the reset is over), gets SDL's next
// try, six in all within about a third of a second; the accepted connection stays open during
// that try, so that the server cannot reset again meanwhile. Where nothing listens, or the
// server refuses (a wrong cookie), the answer comes at once, as before.
bool start_video(bool& closed)
{
    closed = false;
    std::unique_ptr<XServerProbe> probe;
    for (int delay : {0, 10, 20, 40, 80, 160}) {
        if (probe && probe->answer() == XServerProbe::Answer::kClosed)
            SDL_Delay(static_cast<Uint32>(delay));
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        if (!x_may_serve())
            return false;
        probe = std::make_unique<XServerProbe>(SDL_getenv("DISPLAY"));
        XServerProbe::Answer answer = probe->answer();
        closed = answer == XServerProbe::Answer::kClosed;
        if (answer != XServerProbe::Answer::kClosed && answer != XServerProbe::Answer::kAccepted)
            return false;
    }
    return false;
}

// The display's connection is written on this thread. A server that closes it (one that resets
// closes those arriving meanwhile, during their setup) must make the write fail, which the
// connection then reports, rather than end the process: SIGPIPE is blocked on this thread alone.
// The program's thread, which writes standard output, still gets it.
void keep_broken_connections_quiet()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// SDL's video subsystem, for as long as the object lives.
class VideoSession {
public:
    VideoSession()
    {
        choose_drivers();
        handle_x_failures();
        bool closed = false;
        if (!start_video(closed)) {
            say_why_unreachable(closed);
            throw NoDisplay{};
        }
        if (!is_real_driver(SDL_GetCurrentVideoDriver())) {
            SDL_Quit();
            throw NoDisplay{};
        }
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
        watch_window(window_.get());
    }

    SDL_Window* sdl() const { return window_.get(); }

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
        if (windowed_)
            leave_screen();
        else if ((SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0)
            SDL_SetWindowFullscreen(window_.get(), 0);
        else if (window_manager_makes_fullscreen(window_.get()))
            SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
        else
            fill_screen();
        dirty_ = true;
    }

    void mark_dirty() { dirty_ = true; }
    bool visible() const { return visible_; }

private:
    // Where no window manager makes the window fullscreen, it is made as large as its screen
    // itself, a size it really gets and SDL hears of; leaving gives it back its place and size.
    void fill_screen()
    {
        SDL_Rect screen{};
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_.get()), &screen) != 0)
            return;
        SDL_Rect windowed{};
        SDL_GetWindowPosition(window_.get(), &windowed.x, &windowed.y);
        SDL_GetWindowSize(window_.get(), &windowed.w, &windowed.h);
        windowed_ = windowed;
        SDL_SetWindowPosition(window_.get(), screen.x, screen.y);
        SDL_SetWindowSize(window_.get(), screen.w, screen.h);
    }

    void leave_screen()
    {
        SDL_SetWindowPosition(window_.get(), windowed_->x, windowed_->y);
        SDL_SetWindowSize(window_.get(), windowed_->w, windowed_->h);
        windowed_.reset();
    }

    // Makes the window, hidden, and returns whether the CPU is to draw in it. A window that can
    // take OpenGL loads the driver as it is made, which alone costs a good part of a start-up, so
    // it is only made where OpenGL could be more than a software rasteriser; the plain window
    // made first to find that out is never seen.
    bool open_window(DrawingChoice choice)
    {
        window_.reset(create_window(false));
        if (!window_)
            fail("no window");
        if (choice == DrawingChoice::kSurface ||
            (choice == DrawingChoice::kFromTheHost && !may_reach_gpu(window_.get())))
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
        Uint32 flags =
            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (with_gl ? SDL_WINDOW_OPENGL : 0);
        return SDL_CreateWindow("vumo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                                flags);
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
    std::optional<SDL_Rect> windowed_;  // while made as large as the screen by hand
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
    if (test_noticer_.joinable())
        test_noticer_.join();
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
        unforwarded_ = true;
    }
    pending_.notify_one();
    wakeup_.ring();
}

bool SdlMonitor::notices_pending()
{
    std::lock_guard lock(mutex_);
    return frame_pending_ || end_pending_;
}

// Where the main thread waits in SDL's own wait, a notice reaches it as an SDL event, pushed
// from a thread of its own.
void SdlMonitor::forward_notices()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        pending_.wait(lock, [this] { return unforwarded_ || stopping_; });
        if (stopping_)
            return;
        unforwarded_ = false;
        lock.unlock();
        SDL_Event event{};
        event.type = event_type_;
        SDL_PushEvent(&event);
        lock.lock();
    }
}

bool SdlMonitor::open()
{
    keep_broken_connections_quiet();
    try {
        window_ = std::make_unique<Window>();
        if (!wakeup_.usable())
            fail("no wake-up for the program's notices");
        x_wait_ = XEventWait::of(window_->sdl());
        if (!x_wait_) {
            event_type_ = SDL_RegisterEvents(1);
            if (event_type_ == static_cast<std::uint32_t>(-1))
                fail("no event for the program's notices");
            waker_ = std::thread([this] { forward_notices(); });
        }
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
    if (window_ == nullptr || !window_->visible() || dismissed_)
        return;
#ifdef VUMO_TEST_HOOKS
    // For the test of the window's end: notices keep coming while the last frame is held, up to
    // the moment the window goes, as when a key dismisses the frame just as a notice arrives.
    if (SDL_getenv("VUMO_TEST_NOTICES_WHILE_HOLDING") != nullptr)
        test_noticer_ = std::thread([this] { keep_noticing(); });
#endif
    event_loop();
}

void SdlMonitor::keep_noticing()
{
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        notify(kNewFrame);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

SdlMonitor::Ending SdlMonitor::event_loop()
{
    for (;;) {
        draw();
        if (!wait()) {
            std::fprintf(stderr, "vumo: the window stopped answering: %s\n", SDL_GetError());
            return closing();
        }
        if (std::optional<Ending> ending = take_notices())
            return *ending;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (std::optional<Ending> ending = handle(event))
                return *ending;
        }
    }
}

// Until an event or a notice is there; false when SDL's own wait failed.
bool SdlMonitor::wait()
{
    if (x_wait_) {
        x_wait_->wait(wakeup_, [this] { return notices_pending(); });
        return true;
    }
    return SDL_WaitEvent(nullptr) != 0;
}

std::optional<SdlMonitor::Ending> SdlMonitor::take_notices()
{
    bool frame = false;
    bool end = false;
    {
        std::lock_guard lock(mutex_);
        frame = std::exchange(frame_pending_, false);
        end = std::exchange(end_pending_, false);
    }
    // The last frame is published before the end, so it is taken in with it.
    if (frame || end)
        take_newest();
    if (!end)
        return std::nullopt;
    end_seen_ = true;
    return Ending::kProgramEnded;
}

std::optional<SdlMonitor::Ending> SdlMonitor::handle(const SDL_Event& event)
{
    if (event_type_ != 0 && event.type == event_type_)
        return take_notices();
    if (destroyed(event, window_->sdl()))
        return closing();
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            return closing();
        window_->mark_dirty();
        return std::nullopt;
    case SDL_QUIT: return closing();
    case SDL_KEYDOWN: return handle_key(event);
    case SDL_RENDER_DEVICE_RESET: window_->restore(shown_); return std::nullopt;
    case SDL_RENDER_TARGETS_RESET: window_->mark_dirty(); return std::nullopt;
    default: return std::nullopt;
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
