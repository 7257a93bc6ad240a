// The program that the stand-in PC runs, as a C runtime's start-up knows the program's main.
#pragma once

#include "far.h"

namespace vumo {
int main(int argc, const Far argv[]);
}
