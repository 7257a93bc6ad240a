// What each key asks of the viewer, the same in the window and in the terminal.
#pragma once

#include "display/keypress.h"

namespace viewer {

enum class Command {
    kNone,
    kPause,         // Space: pause, or go on
    kStepOn,        // Right
    kStepBack,      // Left
    kFirstFrame,    // Home
    kLoop,          // l
    kFaster,        // +
    kSlower,        // -
    kOwnPace,       // 0
    kNextFile,      // Page Down, n
    kPreviousFile,  // Page Up, p
    kOneToOne,      // 1: one device pixel a pixel
    kZoom,          // z: the whole multiples in turn, then fitted
    kHelp,          // ? or h
    kFullscreen,    // f, F11, Alt+Enter
    kEnd,           // q, Esc
};

Command command_for(const display::KeyPress& key);

// The keys and what they do, a line each, for `?`.
extern const char* const kKeyHelp;

}  // namespace viewer
