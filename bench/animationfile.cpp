// Decodes a whole FLI file through the decoding API (vumo::Animation), which hands out every
// frame's pixels and the colours the DAC shows, and prints the frames decoded and the rate: the
// part of an export that is decoding, beside playfile's bare frame reader.
//
//   animationfile FILE
#include <chrono>
#include <cstdio>

#include "animation/animation.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: animationfile FILE\n", stderr);
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    vumo::Animation animation(argv[1]);
    unsigned checksum = 0;
    while (const vumo::Frame* frame = animation.next())
        checksum += static_cast<unsigned>(frame->pixels[static_cast<std::size_t>(frame->index) % frame->pixels.size()] +
                                          frame->colours[0]);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::int64_t frames = animation.frames_decoded();
    std::printf("%lld frames in %.3f ms, %.0f frames/s (checksum %u)%s\n", static_cast<long long>(frames),
                took.count() * 1e3, static_cast<double>(frames) / took.count(), checksum,
                animation.ok() ? "" : " (stopped by an error)");
    return animation.ok() ? 0 : 1;
}
