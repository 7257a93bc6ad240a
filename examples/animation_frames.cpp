// Decodes a FLI file with vumo's decoding API and writes each frame, in the colours vumo shows,
// as an RGB picture in PPM form: OUTDIR/frame-0001.ppm, OUTDIR/frame-0002.ppm, ...
//
//   animation_frames FILE.fli OUTDIR
//
// vumo::Animation reads the file on the host by the same rules that vumo's player follows.
#include <cstdio>
#include <string>

#include "animation/animation.h"

namespace {

bool write_ppm(const std::string& path, const vumo::Frame& frame)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P6\n%d %d\n255\n", frame.width, frame.height);
    for (std::uint8_t index : frame.pixels)
        std::fwrite(&frame.colours[3u * index], 1, 3, out);
    return std::fclose(out) == 0;
}

std::string frame_path(const std::string& dir, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.ppm", number);
    return dir + name;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: animation_frames FILE.fli OUTDIR\n", stderr);
        return 2;
    }
    vumo::Animation animation(argv[1]);
    std::printf("%s: %d frames, %.3f s apart, %s ring frame\n", argv[1], animation.frame_count(),
                animation.pause_seconds(), animation.has_ring_frame() ? "with a" : "without a");
    while (const vumo::Frame* frame = animation.next()) {
        std::string path = frame_path(argv[2], frame->number);
        if (!write_ppm(path, *frame)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    if (!animation.ok()) {
        std::fprintf(stderr, "animation_frames: %s: %s\n", argv[1], animation.status().message);
        return 1;
    }
    return 0;
}
