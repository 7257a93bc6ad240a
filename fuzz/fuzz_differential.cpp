// Feeds the same bytes to the PC program's routines on a stand-in PC and to the host decoder, and
// fails on any difference: in each frame's place, picture, colours shown, colour map and release
// time, in the code that ends the frames, and in whether a ring frame follows. The first input
// byte chooses the passes (1 to 3), whether the host decoder reads the file by path or from
// memory, and whether the ring frame is asked for before the frames or after them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "inputfile.h"
#include "pcanimation.h"

namespace {

[[noreturn]] void differ(const char* what, std::int64_t index)
{
    std::fprintf(stderr, "the host decoder and the PC program differ: %s (frame index %lld)\n", what,
                 static_cast<long long>(index));
    std::abort();
}

void compare(const decoder::Frame& pc, const decoder::Frame& host)
{
    std::int64_t i = pc.index;
    if (host.index != pc.index || host.number != pc.number || host.pass != pc.pass || host.ring != pc.ring)
        differ("place in playback order", i);
    if (host.width != pc.width || host.height != pc.height || host.pixels != pc.pixels)
        differ("picture", i);
    if (host.colours != pc.colours)
        differ("colours shown", i);
    if (host.colour_map != pc.colour_map)
        differ("colour map", i);
    if (host.release_clock_units != pc.release_clock_units || host.release_seconds != pc.release_seconds)
        differ("release time", i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The PC program reads FLI alone: a FLC file is the host decoder's (fuzz_decoder's) only.
    const std::uint8_t* file = data + 1;
    if (size - 1 >= 6 && file[4] == 0x12 && file[5] == 0xAF)
        return 0;
    int passes = 1 + data[0] % 3;
    bool by_path = (data[0] & 4) != 0;
    bool ring_first = (data[0] & 8) != 0;
    std::string path = write_input("fuzz-differential", data + 1, size - 1);

    fuzzing::PcAnimation pc(path, passes);
    decoder::Decoder host =
        by_path ? decoder::Decoder::open_path(path, passes)
                : decoder::Decoder::open_bytes(std::vector<std::uint8_t>(data + 1, data + size), passes);
    if (host.status() != pc.status())
        differ("the open's code", -1);
    if (host.frame_count() != pc.frame_count() || host.speed() != pc.speed())
        differ("the header's facts", -1);
    if (ring_first && host.has_ring_frame() != pc.has_ring_frame())
        differ("whether a ring frame follows", -1);
    for (;;) {
        const decoder::Frame* a = pc.next();
        const decoder::Frame* b = host.next();
        if ((a == nullptr) != (b == nullptr))
            differ("the number of frames", a != nullptr ? a->index : b->index);
        if (a == nullptr)
            break;
        compare(*a, *b);
    }
    if (host.status() != pc.status())
        differ("the code that ended the frames", host.frames_decoded());
    if (host.frames_decoded() != pc.frames_decoded())
        differ("frames decoded", host.frames_decoded());
    if (!ring_first && host.has_ring_frame() != pc.has_ring_frame())
        differ("whether a ring frame follows", host.frames_decoded());
    return 0;
}
