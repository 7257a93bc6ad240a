// The three standard descriptors, made safe to use before anything else is opened.
#pragma once

namespace host {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed. Otherwise the next file
// opened (the FLI file, the X connection) would take the lowest free number, and what is
// written to standard output or error would go into it.
void open_standard_descriptors();

}  // namespace host
