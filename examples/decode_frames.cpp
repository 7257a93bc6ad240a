// Decodes a FLI file frame by frame with the vumo library and writes each frame as an RGB
// picture in PPM form: OUTDIR/frame-0001.ppm, OUTDIR/frame-0002.ppm, ...
//
//   decode_frames FILE.fli OUTDIR
//
// The library is a program for a real-mode PC, so it runs on a stand-in PC: HeadlessPc boots
// one that shows nothing and whose clock never makes anyone wait.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fli/errval.h"
#include "fli/flinext.h"
#include "fli/flirecs.h"
#include "fli/openfli.h"
#include "machine/headlesspc.h"
#include "pc/dosfile.h"
#include "pc/vgavars.h"

namespace {

using Pixels = std::array<std::uint8_t, 64000>;
using Colours = std::array<std::uint8_t, 768>;

const char* describe(Errval err)
{
    switch (err) {
    case ERR_NOT_FOUND: return "can't be opened";
    case ERR_WRONG_TYPE: return "is not a FLI file";
    case ERR_DAMAGED: return "has a damaged frame";
    case ERR_SHORT_READ: return "ends inside a frame";
    case ERR_NO_MEMORY: return "has a frame too large for memory";
    default: return "can't be decoded";
    }
}

// The VGA's colour registers (the DAC) hold 6-bit components; the screen shows 8-bit ones that
// repeat their top bits below them, so that 63 becomes 255.
std::uint8_t eight_bits(std::uint8_t six) { return static_cast<std::uint8_t>((six << 2) | (six >> 4)); }

bool write_ppm(const std::string& path, const Pixels& pixels, const Colours& colours)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P6\n320 200\n255\n");
    for (std::uint8_t index : pixels) {
        for (int component = 0; component < 3; ++component)
            std::fputc(eight_bits(colours[3u * index + static_cast<unsigned>(component)]), out);
    }
    return std::fclose(out) == 0;
}

std::string frame_path(const std::string& dir, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.ppm", frame);
    return dir + name;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: decode_frames FILE.fli OUTDIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[2];

    // 1. Boot the stand-in PC and give the colour map its starting colours.
    machine::HeadlessPc pc;
    zo_init_colors();

    // 2. Open the file: its 128-byte header goes into PC memory, where the library reads it.
    StackRecord header(sizeof(Flihead));
    Errval file = fli_open(pc.put_text(argv[1]), header.at());
    if (file < 0) {
        std::fprintf(stderr, "decode_frames: %s %s\n", argv[1], describe(file));
        return 1;
    }
    int frames = far_load<Flihead>(header.at()).frame_count;

    // 3. Decode each frame onto the screen record, with its colours sent to the DAC as the player
    //    does; then read its picture back, and the colours the screen shows from the DAC. (The
    //    colour map zo_colors holds the colours as the file gave them: a file may give more than
    //    6 bits, which the DAC drops, or no colours at all, leaving the DAC's own.)
    int status = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        Errval err = fli_read_display_frame(static_cast<Dfile>(file), &zo_screen, 1);
        if (err < 0) {
            std::fprintf(stderr, "decode_frames: %s %s (frame %d)\n", argv[1], describe(err), frame);
            status = 1;
            break;
        }
        Pixels pixels;
        far_read(zo_screen.p, pixels);
        const Colours& colours = pc.machine().dac().colors();
        if (!write_ppm(frame_path(dir, frame), pixels, colours)) {
            std::perror(frame_path(dir, frame).c_str());
            status = 1;
            break;
        }
    }

    // 4. Close the file; the machine shuts down when `pc` goes.
    dos_close(static_cast<Dfile>(file));
    return status;
}
