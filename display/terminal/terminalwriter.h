// The thread that writes to the terminal while vumo draws there: the frames, and the program's
// own lines. The program's thread hands each frame over (through a FrameHandoff, as to the
// window) and goes on at once, so the program's time never waits on the terminal; the writer
// draws the newest frame whenever it is free and the terminal has taken the frame before (where
// the system tells how much it has not), so a
// terminal that takes the bytes more slowly than the file plays misses frames, as a PC's display
// that could not keep up would have, instead of stretching the animation's time. Encoders are
// only given the frames that are sent, so an encoder that draws only what changed compares with
// what the terminal was last sent.
//
// While the writer runs, standard output is a pipe that only it reads: the program's lines come
// out in the order they were written, below the last frame handed over before them, and never
// inside a frame. finish() sends the newest frame and every line, whole, and gives standard
// output back.
//
// Between frames the cursor waits on the line below the picture (or below the program's lines).
// The writer also sees to what happens to the terminal meanwhile (terminalrestore.h): after a
// stop it takes the terminal again and redraws the whole frame at the same place on the screen;
// after a change of size it redraws the whole frame wherever the picture fits, with nothing left
// around it of an older picture, and draws nothing while it does not (however often the size
// changes, and whichever way); while the process is not
// in the terminal's foreground it draws nothing.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "display/framehandoff.h"
#include "display/picture.h"
#include "display/terminal/pictureencoder.h"
#include "display/terminal/terminallayout.h"

namespace display {

// The terminal as the probe found it.
struct TerminalPlace {
    int cursor_row = 0;  // where the cursor is, from 1; 0 when the terminal did not say
    int cursor_column = 0;
    int rows = 0;  // the terminal's size in cells
    int columns = 0;
    bool synchronised = false;  // it has synchronised updates
};

class TerminalWriter {
public:
    TerminalWriter(const TerminalLayout& layout, std::unique_ptr<PictureEncoder> encoder, const TerminalPlace& place);
    ~TerminalWriter();
    TerminalWriter(const TerminalWriter&) = delete;
    TerminalWriter& operator=(const TerminalWriter&) = delete;

    // Opens the terminal at `path`, puts the pipe in standard output's place and starts the
    // thread. False where any of that fails, and nothing has changed.
    bool start(const char* path);
    // The program's thread: the newest frame, drawn when the writer is free.
    void publish(const Snapshot& snapshot);
    // The program's thread: everything handed over or written before goes out, the thread ends
    // and standard output is the terminal again.
    void finish();

private:
    void run();
    void wait_for_work();
    int untaken() const;
    void wait_for_terminal_to_take() const;
    void see_to_events();
    void see_to_resize();
    void see_to_continue();
    void draw();
    void place_frame(std::string& out);
    void clear_around(std::string& out) const;
    bool send(std::string_view bytes);
    void forward_text();
    void follow_text(std::string_view text);
    void end_text_line();
    int text_cursor_row() const;
    void update_restore_sequence();

    TerminalLayout layout_;
    std::unique_ptr<PictureEncoder> encoder_;
    TerminalPlace place_;
    int fd_ = -1;
    int wake_read_ = -1;
    int wake_write_ = -1;
    int text_ = -1;  // the read end of the pipe that is standard output meanwhile
    int saved_stdout_ = -1;
    std::thread thread_;

    FrameHandoff handoff_;
    std::atomic<bool> finishing_{false};

    // The writer's alone.
    const Snapshot* current_ = nullptr;  // the newest frame taken, valid until the next take
    bool started_ = false;               // the first frame went out: the picture has its place
    bool stopped_ = false;      // no more frames: the terminal took no more, or the lines scrolled the picture away
    bool too_small_ = false;    // the terminal is too small for the picture: no frames until it is large enough
    bool away_ = false;         // the terminal was given back: take it again before drawing
    bool whole_ = false;        // the next frame is drawn whole
    bool again_ = false;        // ... and placed by its absolute position, the screen having been used
    bool clear_below_ = false;  // ... and the screen around it cleared, the terminal's size having changed
    int below_ = 0;             // the row of the line below the picture, from 1; 0 when not known
    int text_lines_ = 0;        // lines of the program's text below the picture
    std::string unsent_text_;
    std::string frame_;
};

}  // namespace display
