// The host start-up: it boots the program on a machine as DOS would start a program.
#pragma once

#include <string>
#include <vector>

#include "machine/far.h"
#include "machine/machine.h"

namespace host {

using ProgramEntry = int (*)(int argc, const Far argv[]);

// Puts the words of the command line into PC memory, runs the program on `pc` (which
// must be installed), shows the picture it ended with, and returns its status. A command line
// too long for PC memory is said so on standard error, and the program is run with its name
// alone instead, so that it gives its usage.
int run_program(machine::Machine& pc, const std::vector<std::string>& words, ProgramEntry entry);

}  // namespace host
