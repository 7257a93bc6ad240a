// Decodes a whole FLI or FLC file through the decoding API (vumo::Animation), which hands out
// every frame's pixels and the colours the DAC shows, and prints the frames decoded and the rate:
// the part of an export that is decoding, beside playfile's bare frame reader. The modes are the
// C++ side of each of the Python package's ways to the frames (bench/python_bench.py):
//
//   animationfile FILE            each frame's picture touched (a pixel and a colour read)
//   animationfile FILE copy       each frame's picture copied into an array of its own
//   animationfile FILE whole      every frame's picture and colours copied into one array for the
//                                 file (frames x height x width), as vumo.read() gives them
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "animation/animation.h"

namespace {

enum class Mode { kTouch, kCopy, kWhole };

// Bytes that are never zeroed before they are written, as vumo.read()'s are not.
struct Bytes {
    explicit Bytes(std::size_t size) : data(static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(size, 1)))) {}
    ~Bytes() { std::free(data); }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    std::uint8_t* data;
};

// Every frame into one array for the file, as vumo.read() copies them.
unsigned decode_whole(vumo::Animation& animation)
{
    auto frames = static_cast<std::size_t>(std::max(animation.frame_count(), 0));
    std::size_t picture = static_cast<std::size_t>(animation.width()) * static_cast<std::size_t>(animation.height());
    Bytes pixels(frames * picture), palettes(frames * 768);
    std::size_t n = 0;
    while (const vumo::Frame* frame = animation.next()) {
        if (n == frames)
            break;
        std::memcpy(pixels.data + n * picture, frame->pixels.data(), picture);
        std::memcpy(palettes.data + n * 768, frame->colours.data(), 768);
        ++n;
    }
    return n == 0 ? 0 : static_cast<unsigned>(pixels.data[n * picture / 2] + palettes.data[n * 768 / 2]);
}

unsigned touch(const vumo::Frame& frame, const std::uint8_t* pixels)
{
    return static_cast<unsigned>(pixels[static_cast<std::size_t>(frame.index) % frame.pixels.size()] +
                                 frame.colours[0]);
}

unsigned decode(vumo::Animation& animation, Mode mode)
{
    if (mode == Mode::kWhole)
        return decode_whole(animation);
    unsigned checksum = 0;
    std::vector<std::uint8_t> own;
    while (const vumo::Frame* frame = animation.next()) {
        if (mode == Mode::kTouch) {
            checksum += touch(*frame, frame->pixels.data());
        } else {
            own.assign(frame->pixels.begin(), frame->pixels.end());
            checksum += touch(*frame, own.data());
        }
    }
    return checksum;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode_word = argc == 3 ? argv[2] : "";
    if ((argc != 2 && argc != 3) || (argc == 3 && mode_word != "copy" && mode_word != "whole")) {
        std::fputs("usage: animationfile FILE [copy | whole]\n", stderr);
        return 2;
    }
    Mode mode = mode_word == "copy" ? Mode::kCopy : mode_word == "whole" ? Mode::kWhole : Mode::kTouch;
    auto start = std::chrono::steady_clock::now();
    vumo::Animation animation(argv[1]);
    unsigned checksum = decode(animation, mode);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::int64_t frames = animation.frames_decoded();
    std::printf("%lld frames in %.3f ms, %.0f frames/s (checksum %u)%s\n", static_cast<long long>(frames),
                took.count() * 1e3, static_cast<double>(frames) / took.count(), checksum,
                animation.ok() ? "" : " (stopped by an error)");
    return animation.ok() ? 0 : 1;
}
