// The program that the stand-in PC runs, as a C runtime's start-up knows the program's main.
// The program defines it (player/main.cpp) without including this: the host is the layer above
// it, and this is the one place where a call goes up to the program.
#pragma once

#include "machine/far.h"

namespace vumo {
int main(int argc, const Far argv[]);
}
