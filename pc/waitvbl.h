// Waiting for the VGA's vertical retrace.
#pragma once

// Returns once the display is in vertical retrace, at once if it already is.
void zo_wait_vblank();
