#include "display/window/sdlmonitor.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <SDL.h>

#include "display/picture.h"
#include "display/window/drawing.h"
#include "display/window/rendererdrawing.h"
#include "display/window/sdlerror.h"
#include "display/window/sdlwindow.h"
#include "display/window/surfacedrawing.h"
#include "display/window/wakeup.h"
#include "display/window/xeventwait.h"
#include "display/window/xwindowloss.h"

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

}  // namespace

// The window and what draws into it; the main thread's alone.
class SdlMonitor::Window {
public:
    // Everything a frame needs is made here, hidden, and used once, so that the first frame
    // of the program reaches the screen without start-up costs.
    Window() : window_("vumo", kWindowWidth, kWindowHeight)
    {
        SDL_SetWindowMinimumSize(window_.sdl(), kSmallestWidth, kSmallestHeight);
        if (window_.on_cpu())
            drawing_ = SurfaceDrawing::open(window_.sdl());
        if (!drawing_)
            drawing_ = std::make_unique<RendererDrawing>(window_.sdl());
        auto blank = std::make_unique<Snapshot>();
        upload(*blank);
        draw();
        watch_window(window_.sdl());
    }

    SDL_Window* sdl() const { return window_.sdl(); }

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
        SDL_SetWindowTitle(window_.sdl(), title.c_str());
        SDL_ShowWindow(window_.sdl());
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
        window_.toggle_fullscreen();
        dirty_ = true;
    }

    void mark_dirty() { dirty_ = true; }
    bool visible() const { return visible_; }

private:
    SdlWindow window_;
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
