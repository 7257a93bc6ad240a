// What a terminal said in answer to the queries that the terminal monitor sends before it
// draws anything. The answers come back in the order of the questions, and every terminal
// answers the primary device attributes request (DA1), which is asked last: its answer marks
// the end, so that nothing typed after it is ever read.
//
//   ESC _ G i=31;OK ESC \          kitty graphics: the 1 x 1 test image would be accepted
//   ESC _ G i=32;OK ESC \          ... and so would its deflated form (o=z)
//   ESC [ ? 62 ; 4 ; 22 c          DA1; a 4 among its parameters means sixel graphics
//   ESC [ 6 ; H ; W t              the size of a character cell in pixels
//   ESC [ ? 2026 ; 1|2 $ y         synchronised update: recognised (set or reset)
//   ESC P 1 + r 524742 ... ESC \   the "RGB" capability: direct colour
//   ESC P 1 $ r ...48:2:1:2:3m ESC \   the background set to (1, 2, 3) stuck: direct colour
//   ESC [ ROW ; COLUMN R           where the cursor is
#pragma once

#include <cstddef>
#include <string>

namespace display {

struct TerminalAnswers {
    bool kitty = false;
    bool kitty_deflate = false;
    bool sixel = false;
    bool synchronised = false;
    bool direct_colour = false;
    int cell_width = 0;  // pixels; 0 when the terminal did not say
    int cell_height = 0;
    int cursor_row = 0;  // from 1; 0 when the terminal did not say
    int cursor_column = 0;
};

// Reads the answers one byte at a time, as they arrive.
class AnswerReader {
public:
    // Takes the next byte; returns true once the DA1 answer is complete.
    bool take(char byte);
    bool complete() const { return complete_; }
    const TerminalAnswers& answers() const { return answers_; }
    // The bytes outside any answer: keys typed while the answers came (those without ESC).
    const std::string& typed() const { return typed_; }

private:
    enum class State { kText, kEscape, kSingleShift, kControl, kString, kStringEscape };

    void finish_control();
    void finish_string();

    State state_ = State::kText;
    char kind_ = 0;  // '[' for a control sequence, '_' or 'P' for a string
    std::string body_;
    std::string typed_;
    bool complete_ = false;
    TerminalAnswers answers_;
};

}  // namespace display
