// The monitor as the terminal on standard output, for when no window can be shown: kitty
// graphics, sixel or half-blocks, whichever the terminal offers first (see terminallayout.h).
//
// The mode query asks the terminal what it can do, once; it answers 13h only when the terminal
// answered and offers an exact way to draw. From then on the terminal does not echo typed keys
// (they would land in the picture) and keeps queued output on an interrupt, and a writer thread
// of its own (terminalwriter.h) draws the frames and passes the program's lines on: from the
// first frame on, the cursor is hidden and the picture is drawn below the line where the cursor
// was, scrolling the terminal as far as needed; every later frame is drawn over it in place,
// inside a synchronised update where the terminal has one.
//
// The monitor's calls come from the program's thread; restore_terminal() and the other
// signal-safe calls of terminalrestore.h are the ways in from elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <termios.h>

#include "display/picture.h"
#include "display/terminal/pictureencoder.h"
#include "display/terminal/terminallayout.h"
#include "display/terminal/terminalwriter.h"

namespace display {

class TerminalMonitor final : public Monitor {
public:
    TerminalMonitor() = default;
    ~TerminalMonitor() override;
    TerminalMonitor(const TerminalMonitor&) = delete;
    TerminalMonitor& operator=(const TerminalMonitor&) = delete;

    bool shows_mode13h() override;
    void show(const Snapshot& snapshot) override;
    // The program has ended: the last frame and the program's lines go out whole, the cursor
    // comes back, below them, and the terminal gets its settings back. Nothing is drawn after
    // this.
    void program_ended();

    // The layout chosen, once the mode query has been answered with 13h.
    const std::optional<TerminalLayout>& layout() const { return layout_; }

private:
    void probe();
    void choose(int fd, const std::string& path, const termios& original);

    bool probed_ = false;
    bool ended_ = false;
    std::optional<TerminalLayout> layout_;
    std::unique_ptr<TerminalWriter> writer_;
};

}  // namespace display
