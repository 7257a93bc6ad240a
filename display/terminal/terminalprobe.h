// The questions that the terminal monitor asks a terminal before it draws anything, and the
// reading of the answers: with the terminal's input raw (no echo, no line editing) and a
// time-out, stopping at the end of the answer to the last question, so that no byte typed
// after it is taken. The caller owns the terminal's settings and puts them back.
#pragma once

#include <chrono>

#include "display/terminal/terminalanswers.h"

namespace display {

struct ProbeOptions {
    // The kitty graphics query, left out where a terminal multiplexer would take its APC
    // string as the pane's title.
    bool ask_kitty = true;
    std::chrono::milliseconds limit{200};
};

struct ProbeResult {
    TerminalAnswers answers;
    bool complete = false;  // the terminal answered the last question within the time-out
    std::string typed;      // keys typed before the last answer came
};

// The queries, in the order that they are sent; the last one is DA1.
std::string probe_queries(const ProbeOptions& options);

// Sends the queries to the terminal on `fd`, whose input must already be raw, and reads the
// answers.
ProbeResult probe_terminal(int fd, const ProbeOptions& options);

}  // namespace display
