// SDL wakes a thread waiting for window events by sending an X event to the window from a
// second connection. When the window has gone by the time that event arrives (the last frame
// was dismissed just then), the X server answers BadWindow, and Xlib's default answer to an
// error is to print it and end the process with status 1. Such a wakeup has nobody left to wake,
// so its error is harmless.
#pragma once

namespace display {

// Lets BadWindow errors of X_SendEvent pass quietly, and hands every other X error to the
// handler that was there before. Call once SDL's video is up; does nothing off X11.
void tolerate_lost_wakeups();

}  // namespace display
