// The terminal as the viewer's display: any picture, drawn by kitty graphics, sixel or
// half-blocks (whichever the terminal offers first, as for vumo), exactly where its cells or
// pixels allow and otherwise fitted in, on the terminal's alternate screen, with a status line
// below it for what a window's title would say, and the keys read from the terminal in raw
// mode. One thread owns it: it draws each picture when it is handed one and waits for keys
// until the viewer's next deadline.
//
// The terminal gets its settings and its screen back at the end and on every signal that ends
// the process (the viewer's handlers call restore_terminal(), terminalrestore.h).
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <termios.h>

#include "display/keypress.h"
#include "display/picture.h"
#include "display/pictureshape.h"
#include "display/terminal/picturelayout.h"
#include "display/terminal/pictureencoder.h"
#include "display/terminal/terminallayout.h"

namespace display {

class PictureTerminal {
public:
    // Asks the terminal on standard output what it can draw, for pictures of `first`'s size and
    // shape; null where there is no terminal in the foreground or it offers no exact way.
    static std::unique_ptr<PictureTerminal> open(const Picture& first);
    ~PictureTerminal();
    PictureTerminal(const PictureTerminal&) = delete;
    PictureTerminal& operator=(const PictureTerminal&) = delete;

    // Takes the picture in and draws it, leaving `picture` the one shown before.
    void show(Picture& picture);
    // The status line: the title, or a message.
    void set_status(const std::string& status);
    // The next key until `deadline` (for ever without one); nothing when the deadline came first.
    std::optional<KeyPress> wait(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Gives the terminal back: its screen, its cursor and its settings.
    void close();

private:
    PictureTerminal(int fd, const termios& original, const TerminalFacts& facts);
    void draw();
    void lay_out();
    void see_to_events();

    int fd_;
    termios original_;
    TerminalFacts facts_;
    Picture shown_;
    Picture fitted_;  // the picture as drawn, where it had to be made smaller
    std::optional<PictureLayout> layout_;
    Size laid_out_for_;
    PixelShape shape_for_;
    std::unique_ptr<PictureEncoder> encoder_;
    std::string status_;
    std::string pending_;  // key bytes that may be the start of a sequence
    std::deque<KeyPress> keys_;  // keys read and not yet handed out
    std::string frame_;
    bool closed_ = false;
    int wake_read_ = -1;
    int wake_write_ = -1;
};

}  // namespace display
