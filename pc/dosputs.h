// The program's lines for the person at the console.
#pragma once

// Writes `line` and a newline to standard output through DOS, as a DOS program's C library
// does: the line leaves the machine as its file calls do, at the machine's time, after every
// frame shown before it.
void dos_puts(const char* line);
