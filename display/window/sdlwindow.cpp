#include "display/window/sdlwindow.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <pthread.h>

#include "display/window/directrendering.h"
#include "display/window/glrenderer.h"
#include "display/window/sdlerror.h"
#include "display/window/xserverprobe.h"
#include "display/window/xwindowloss.h"
#include "display/window/xwindowmanager.h"

namespace display {

namespace {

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
void say_why_unreachable(const char* program, bool closed)
{
    const char* display = SDL_getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || SDL_getenv("SDL_VIDEODRIVER") != nullptr)
        return;
    const char* why = closed ? "the X server there closed every connection" : "no X server there accepted a connection";
    std::fprintf(stderr, "%s: can't reach the display %s: %s\n", program, display, why);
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

class VideoSession {
public:
    explicit VideoSession(const char* program)
    {
        choose_drivers();
        handle_x_failures(program);
        bool closed = false;
        if (!start_video(closed)) {
            say_why_unreachable(program, closed);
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

bool toggles_fullscreen(const SDL_Keysym& key)
{
    bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0);
}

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

struct SdlWindow::Session {
    explicit Session(const char* program) : video(program) {}
    VideoSession video;
};

SdlWindow::SdlWindow(const char* program, int width, int height)
    : program_(program), session_(std::make_unique<Session>(program))
{
    open_window(width, height);
}

SdlWindow::~SdlWindow() { window_.reset(); }

bool SdlWindow::fullscreen() const
{
    return windowed_.has_value() || (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindow::toggle_fullscreen()
{
    if (windowed_)
        leave_screen();
    else if ((SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0)
        SDL_SetWindowFullscreen(window_.get(), 0);
    else if (window_manager_makes_fullscreen(window_.get()))
        SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    else
        fill_screen();
}

// Where no window manager makes the window fullscreen, it is made as large as its screen
// itself, a size it really gets and SDL hears of; leaving gives it back its place and size.
void SdlWindow::fill_screen()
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

void SdlWindow::leave_screen()
{
    SDL_SetWindowPosition(window_.get(), windowed_->x, windowed_->y);
    SDL_SetWindowSize(window_.get(), windowed_->w, windowed_->h);
    windowed_.reset();
}

// Makes the window, hidden, and finds whether the CPU is to draw in it. A window that can take
// OpenGL loads the driver as it is made, which alone costs a good part of a start-up, so it is
// only made where OpenGL could be more than a software rasteriser; the plain window made first
// to find that out is never seen.
void SdlWindow::open_window(int width, int height)
{
    DrawingChoice choice = drawing_choice();
    window_.reset(create_window(false, width, height));
    if (!window_)
        fail("no window");
    if (choice == DrawingChoice::kSurface || (choice == DrawingChoice::kFromTheHost && !may_reach_gpu(window_.get()))) {
        on_cpu_ = true;
        return;
    }
    SDL_Window* with_gl = create_window(true, width, height);
    // Without OpenGL, SDL's renderer would draw on the CPU too, only less directly.
    if (with_gl == nullptr) {
        on_cpu_ = choice == DrawingChoice::kFromTheHost;
        return;
    }
    window_.reset(with_gl);
    on_cpu_ = choice == DrawingChoice::kFromTheHost && !gpu_behind();
}

SDL_Window* SdlWindow::create_window(bool with_gl, int width, int height) const
{
    Uint32 flags =
        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (with_gl ? SDL_WINDOW_OPENGL : 0);
    return SDL_CreateWindow(program_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
}

// Whether OpenGL here runs on a GPU: the driver is asked by name, with a context that is
// dropped again at once, so that a software rasteriser compiles no shader and draws nothing.
// A driver that cannot be asked is taken for a GPU, as SDL's renderer would be.
bool SdlWindow::gpu_behind() const
{
    std::optional<std::string> renderer = gl_renderer_of(window_.get());
    return !renderer || !is_software_rasteriser(*renderer);
}

}  // namespace display
