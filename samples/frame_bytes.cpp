// Writes the frames of an animation as the decoding API gives them, one file a frame, for the
// demo's recorded digests (samples/make-demo --digests):
//
//   vumo-frame-bytes FILE DIR    writes DIR/frame-001, DIR/frame-002, ...
//
// Each file holds the frame's pixels (width x height colour indices, rows from the top) and then
// its colours as shown (256 x r, g, b, 8 bits each). The frames are one pass's and then the ring
// frame, the first of the second pass, so that the way back to the first picture is recorded too.
#include <cstdio>
#include <fstream>
#include <string>

#include "animation/animation.h"

namespace {

bool write_frame(const vumo::Frame& frame, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(frame.pixels.data()), static_cast<std::streamsize>(frame.pixels.size()));
    out.write(reinterpret_cast<const char*>(frame.colours.data()), static_cast<std::streamsize>(frame.colours.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: vumo-frame-bytes FILE DIR\n", stderr);
        return 2;
    }
    vumo::Animation animation(argv[1], 2);
    while (const vumo::Frame* frame = animation.next()) {
        // Without a ring frame the second pass has nothing new.
        if (frame->pass > 0 && !frame->ring)
            break;
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%03lld", static_cast<long long>(frame->index + 1));
        if (!write_frame(*frame, argv[2] + std::string(name))) {
            std::fprintf(stderr, "vumo-frame-bytes: cannot write %s%s\n", argv[2], name);
            return 1;
        }
        if (frame->ring)
            break;
    }
    if (!animation.ok()) {
        std::fprintf(stderr, "vumo-frame-bytes: %s: %s\n", argv[1], animation.status().message);
        return 1;
    }
    return 0;
}
