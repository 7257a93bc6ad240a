/*
 * Turns a key press into a command in two steps: named keys are matched directly, and a press that
 * carries a character goes on to a second switch over that character. Both are plain lookups
 * without state, and a key without a meaning gives kNone. The help text is written out by hand
 * rather than built from the switches, so a key changed in one must be changed in the other.
 */
#include "viewer/keys.h"

namespace viewer {

namespace {

// Characters match exactly, so case counts: 'l' toggles looping while 'L' gives kNone.
Command command_for_character(char32_t c)
{
    switch (c) {
    case U' ': return Command::kPause;
    case U'l': return Command::kLoop;
    case U'+':
    case U'=': return Command::kFaster;  // + without Shift on most keyboards
    case U'-': return Command::kSlower;
    case U'0': return Command::kOwnPace;
    case U'n': return Command::kNextFile;
    case U'p': return Command::kPreviousFile;
    case U'1': return Command::kOneToOne;
    case U'z': return Command::kZoom;
    case U'?':
    case U'h': return Command::kHelp;
    case U'f': return Command::kFullscreen;
    case U'q': return Command::kEnd;
    default: return Command::kNone;
    }
}

}  // namespace

Command command_for(const display::KeyPress& key)
{
    using display::Key;
    switch (key.key) {
    case Key::kCharacter: return command_for_character(key.character);
    case Key::kRight: return Command::kStepOn;
    case Key::kLeft: return Command::kStepBack;
    case Key::kHome: return Command::kFirstFrame;
    case Key::kPageDown: return Command::kNextFile;
    case Key::kPageUp: return Command::kPreviousFile;
    case Key::kEscape: return Command::kEnd;
    case Key::kEnter: return key.alt ? Command::kFullscreen : Command::kNone;
    case Key::kF11: return Command::kFullscreen;
    case Key::kOther: return Command::kNone;
    }
    // Reached only when key.key holds a value outside the cases above.
    return Command::kNone;
}

const char* const kKeyHelp = "Space        pause, or go on\n"
                             "Right, Left  one frame on, one back\n"
                             "Home         the first frame\n"
                             "l            loop on or off\n"
                             "+, -         twice or half the pace (1/16x to 16x); 0 the file's own\n"
                             "Page Down, n the next file; Page Up, p the one before\n"
                             "1            one screen pixel a pixel; z whole multiples in turn, then fitted\n"
                             "f, F11       full screen (also Alt+Enter)\n"
                             "?, h         these keys\n"
                             "q, Esc       end\n";

}  // namespace viewer
