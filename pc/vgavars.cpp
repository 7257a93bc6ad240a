// The mode 13h screen record and the colour map's starting contents.
#include "pc/vgavars.h"

#include <array>

#include "format/colour.h"

namespace {

// Mode 13h's picture starts at the bottom of the VGA's 64 KiB window.
constexpr Far kVideoMemory{0xA000, 0};

}  // namespace

const Screen zo_screen = {0, 0, 320, 200, 320, kVideoMemory, zo_colors, 64000, 0};

void zo_init_colors()
{
    format::Colours map = format::starting_colour_map();
    far_write(zo_colors, map);
}
