// The command-line entry: one argument, the FLI file to play once.
#include "fli/flionce.h"
#include "pc/dosputs.h"
#include "pc/getvmode.h"
#include "pc/vgavars.h"
#include "player/flierr.h"

namespace {

constexpr std::int16_t kMode13h = 0x13;

enum ExitStatus { kPlayed = 0, kFailed = 1, kUsage = 2 };

}  // namespace

namespace vumo {

// Declared for the host start-up that calls it, in the layer above; it is not included here, so
// that every include points down.
int main(int argc, const Far argv[])
{
    zo_init_colors();
    if (argc != 2) {
        dos_puts("Vumo will play a FLI file until a key is hit");
        dos_puts("Example usage: vumo pretty.fli");
        return kUsage;
    }
    // The program draws straight into mode 13h video memory and never sets the mode itself.
    if (dos_get_vmode() != kMode13h) {
        dos_puts("Not a vga/mcga display");
        return kFailed;
    }
    Errval err = fli_once(argv[1]);
    if (err < 0) {
        dos_puts(fli_error_message(err));
        return kFailed;
    }
    return kPlayed;
}

}  // namespace vumo
