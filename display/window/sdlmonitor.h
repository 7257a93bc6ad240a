// The monitor as a window on the host's display, through SDL2.
//
// Two threads meet here. The program runs on a thread of its own and reaches the monitor only
// through the Monitor calls and program_ended(); the host's main thread, which SDL wants for the
// display, opens the window and then shows snapshots until the program has ended and the person
// watching is done with its last frame. The threads share the frame hand-off and a little state
// under a lock, nothing else, so presenting a frame never holds the program up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "display/framehandoff.h"
#include "display/picture.h"
#include "display/window/wakeup.h"
#include "display/window/xeventwait.h"

union SDL_Event;

namespace display {

class SdlMonitor final : public Monitor {
public:
    enum class Ending {
        kProgramEnded,  // the program has ended
        kClosed,        // the window was closed while the program was still running
    };

    SdlMonitor();
    ~SdlMonitor() override;
    SdlMonitor(const SdlMonitor&) = delete;
    SdlMonitor& operator=(const SdlMonitor&) = delete;

    // The program's thread. The mode query waits until the main thread knows whether a window
    // can be shown.
    bool shows_mode13h() override;
    void set_title(const std::string& name) override;
    void show(const Snapshot& snapshot) override;
    // Tells the main thread that the program has ended. Returns false when the program never
    // showed a frame: then no window will appear, and there is nothing left to wait for.
    bool program_ended();

    // The main thread. open() brings SDL up with a hidden window that can show a frame at once,
    // and answers the mode query either way; it returns that answer.
    bool open();
    // Only after open() succeeded: shows each new snapshot until the program has ended or the
    // window is closed. Waits on events only, so an idle window costs nothing.
    Ending run();
    // After run(): keeps the last frame up until a key is pressed or the window is closed;
    // returns at once when no window was shown or it is closed already.
    void hold();
    // When the first frame reached the window, if one did.
    std::optional<std::chrono::steady_clock::time_point> first_frame_shown() const { return first_frame_; }
    // For benchmarks: called on the main thread after each frame that reached the window, with
    // the time from its snapshot to the end of its presentation.
    void observe_presents(std::function<void(std::chrono::nanoseconds delay)> observer)
    {
        present_observer_ = std::move(observer);
    }

private:
    class Window;

    void notify(std::int32_t code);
    bool notices_pending();
    void forward_notices();
    void keep_noticing();
    bool wait();
    std::optional<Ending> take_notices();
    std::optional<Ending> handle(const SDL_Event& event);
    std::optional<Ending> handle_key(const SDL_Event& event);
    Ending closing();
    void take_newest();
    Ending event_loop();
    void draw();

    FrameHandoff handoff_;

    std::mutex mutex_;
    std::condition_variable answered_;
    std::condition_variable pending_;
    std::optional<bool> mode13h_;  // under the lock, as everything down to the next blank line
    std::string title_;
    bool ended_ = false;
    bool frame_pending_ = false;  // notices not yet taken by the main thread
    bool end_pending_ = false;
    bool unforwarded_ = false;  // notices not yet forwarded to SDL's wait
    bool stopping_ = false;

    // Wakes the main thread's wait for a notice. The program's thread never calls SDL, whose
    // event queue and display connection can keep a caller waiting while the main thread draws.
    Wakeup wakeup_;
    // On X the main thread waits for the wake-up beside the display's connection; elsewhere it
    // waits in SDL, and the waker forwards each notice to it as an SDL event.
    std::unique_ptr<XEventWait> x_wait_;  // set before the program's first frame
    std::thread waker_;
    std::uint32_t event_type_ = 0;  // set before the waker starts
    std::thread test_noticer_;

    bool showed_ = false;  // the program's thread alone

    // The main thread alone.
    bool end_seen_ = false;
    bool dismissed_ = false;
    std::unique_ptr<Window> window_;
    const Snapshot* shown_ = nullptr;                                   // the hand-off's, until the next take
    std::optional<std::chrono::steady_clock::time_point> unpresented_;  // when shown_ was published
    std::optional<std::chrono::steady_clock::time_point> first_frame_;
    std::function<void(std::chrono::nanoseconds)> present_observer_;
};

}  // namespace display
