// One file played on a display, as the keys steer it, until it is done, a key leaves it, or the
// display is closed. The display is anything that shows a picture, titles it and waits for a
// key until a deadline: the window or the terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "decoder/decoder.h"
#include "display/keypress.h"
#include "display/picture.h"
#include "display/pictureshape.h"
#include "viewer/playback.h"

namespace fliview {

class ViewDisplay {
public:
    virtual ~ViewDisplay() = default;
    // Takes the picture, leaving `picture` one to fill anew.
    virtual void show(display::Picture& picture) = 0;
    virtual void set_title(const std::string& title) = 0;
    // The next key until `deadline` (for ever without); nothing when the deadline came first.
    // A close of the display comes as Escape.
    virtual std::optional<display::KeyPress> wait(std::optional<viewer::TimePoint> deadline) = 0;
    virtual void toggle_fullscreen() = 0;
    virtual void one_to_one() = 0;
    virtual void next_zoom() = 0;
    virtual void show_keys() = 0;
    // A line for standard error, where it can be read: at once beside a window, once the
    // terminal is given back in the terminal.
    virtual void report(const std::string& line) = 0;
    virtual double refresh_seconds() const = 0;
};

// What the person asked for that outlives one file.
struct Steering {
    bool loop = false;
    int pace = 0;
    int start = 1;
    bool paused = false;
};

enum class Leaving { kDone, kNextFile, kPreviousFile, kEnd };

struct FilePlay {
    std::string name;  // as shown
    bool first = false;
    bool last = false;
    bool hold_at_end = false;  // the last file: its last frame stays until a key
};

struct Played {
    Leaving leaving = Leaving::kDone;
    std::optional<std::string> fault;  // the decoder's words where the file failed part way
};

// Plays the file that `decoder` (open for two passes, its header read) reads.
Played play_file(ViewDisplay& display, decoder::Decoder decoder, const FilePlay& file, Steering& steering);

}  // namespace fliview
