// Whether an X server listens at a display name, told without speaking X to it: a server that
// resets (as one started without -noreset does whenever its last client leaves) closes the
// connections that arrive meanwhile, and is worth asking again; where nothing listens, nothing
// will answer a moment later either.
#pragma once

namespace display {

// True when a connection to the display's local socket is accepted. Displays on other hosts are
// not probed: false.
bool x_server_listens(const char* display);

}  // namespace display
