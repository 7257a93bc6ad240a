// What both of the terminal's displays do to take the terminal on standard output: open it
// (only in the foreground), ask it what it can do with its input raw, read its size and the
// user's word on colour, and make the encoder for the way of drawing chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <termios.h>

#include "display/pictureshape.h"
#include "display/terminal/pictureencoder.h"
#include "display/terminal/terminallayout.h"
#include "display/terminal/terminalprobe.h"

namespace display {

// The variable that sets the locale's characters: the first of LC_ALL, LC_CTYPE and LANG that is
// set (LANG where none is).
const char* locale_variable();
// The terminal that standard output shows on, opened anew for reading its answers; only when
// this process is in its foreground. Returns -1 where there is no such terminal.
int open_terminal(std::string& path);
// The answers with the terminal's size and what the environment says of colour and characters.
TerminalFacts facts_of(int fd, const TerminalAnswers& answers);
// Asks the terminal on `fd` (whose settings are `original`) its questions, with its input raw.
ProbeResult ask(int fd, const termios& original);
// Keys typed while the terminal answered go back into its input, where the system allows.
void give_back_typed(int fd, const std::string& typed);
// While vumo draws: no echo, and queued output kept on an interrupt.
termios playing_settings(termios settings);
// One image id for this run, for kitty graphics.
std::uint32_t image_id();
// The encoder for the PC's screen, and for pictures of `picture` with pixels of `shape`.
std::unique_ptr<PictureEncoder> encoder_for(const TerminalLayout& layout, const TerminalAnswers& answers);
std::unique_ptr<PictureEncoder> encoder_for(const TerminalLayout& layout, const TerminalAnswers& answers, Size picture,
                                            PixelShape shape);

}  // namespace display
