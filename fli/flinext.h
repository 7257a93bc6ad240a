// The frame reader: one frame from the file onto a screen.
#pragma once

#include "pc/pctypes.h"
#include "pc/vgavars.h"

// Reads the frame at the file's position and decodes it onto `screen`. With `colors` set,
// colours also go to the VGA's colour registers, after a wait for the vertical retrace.
// Returns ERR_NONE, ERR_NO_MEMORY, ERR_DAMAGED or ERR_SHORT_READ; a frame that fails leaves the
// screen as it was.
Errval fli_read_display_frame(Dfile f, const Screen* screen, Boolean colors);

// The playback loop's frame: onto zo_screen, colours to the hardware.
Errval fli_next_frame(Dfile f);
