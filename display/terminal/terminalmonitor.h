// The monitor as the terminal on standard output, for when no window can be shown: kitty
// graphics, sixel or half-blocks, whichever the terminal offers first (see terminallayout.h).
//
// The mode query asks the terminal what it can do, once; it answers 13h only when the terminal
// answered and offers an exact way to draw. From the first frame on, the cursor is hidden, the
// terminal does not echo typed keys (they would land in the picture), and the picture is drawn
// below the line where the cursor was, scrolling the terminal as far as needed; every later
// frame is drawn over it in place. Between frames the cursor waits on the line below the
// picture, so that whatever the program writes comes out under it. Each frame is one write,
// inside a synchronised update where the terminal has one, and is written on the program's
// thread as the snapshot is taken: the program's own lines then always come out between two
// whole frames, never inside one.
//
// Everything runs on the program's thread; restore_terminal() (terminalrestore.h) is the one
// way in from elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <termios.h>

#include "display/picture.h"
#include "display/terminal/pictureencoder.h"
#include "display/terminal/terminallayout.h"

namespace display {

class TerminalMonitor final : public Monitor {
public:
    TerminalMonitor() = default;
    ~TerminalMonitor() override;
    TerminalMonitor(const TerminalMonitor&) = delete;
    TerminalMonitor& operator=(const TerminalMonitor&) = delete;

    bool shows_mode13h() override;
    void show(const Snapshot& snapshot) override;
    // The program has ended: the cursor comes back, below the picture, and the terminal gets
    // its settings back. Nothing is drawn after this.
    void program_ended();

    // The layout chosen, once the mode query has been answered with 13h.
    const std::optional<TerminalLayout>& layout() const { return layout_; }

private:
    void probe();
    void choose(int fd, const termios& original);
    std::string begin_frame();
    void write_frame();

    bool probed_ = false;
    bool ended_ = false;
    bool started_ = false;  // the first frame has been written
    bool stopped_ = false;  // the terminal would take no more
    bool synchronised_ = false;
    int cursor_column_ = 0;
    std::optional<TerminalLayout> layout_;
    std::unique_ptr<PictureEncoder> encoder_;
    std::string frame_;
};

}  // namespace display
