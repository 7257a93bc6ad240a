// The host decoder on a whole file beside the physical limit of the work: reading the file's
// bytes once and writing each picture once, both at this machine's memcpy speed. Prints the
// medians of RUNS runs of each, alternated, and their ratio.
//
//   decodelimit FILE [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "animation/animation.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every frame's pixels and shown colours through the API, as a converter takes them.
double decode_ms(const char* path, std::int64_t& frames, unsigned& checksum)
{
    auto start = Clock::now();
    vumo::Animation animation(path);
    while (const vumo::Frame* frame = animation.next())
        checksum += static_cast<unsigned>(frame->pixels[static_cast<std::size_t>(frame->index) % frame->pixels.size()] +
                                          frame->colours[0]);
    frames = animation.frames_decoded();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The file's bytes copied once from memory, and one picture's bytes copied once for each frame.
double limit_ms(const std::vector<std::uint8_t>& file, std::int64_t frames, std::size_t picture, unsigned& checksum)
{
    static std::vector<std::uint8_t> read_into(file.size()), source(picture, 1), target(picture);
    auto start = Clock::now();
    std::memcpy(read_into.data(), file.data(), file.size());
    for (std::int64_t i = 0; i < frames; ++i) {
        source[static_cast<std::size_t>(i) % picture] = static_cast<std::uint8_t>(i);
        std::memcpy(target.data(), source.data(), picture);
        checksum += target[static_cast<std::size_t>(i * 7) % picture];
    }
    checksum += read_into[file.size() / 2];
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: decodelimit FILE [RUNS]\n", stderr);
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vumo::Animation probe(argv[1]);
    std::size_t picture = static_cast<std::size_t>(probe.width()) * static_cast<std::size_t>(probe.height());
    std::vector<double> decoded, limit;
    std::int64_t frames = 0;
    unsigned checksum = 0;
    for (int r = 0; r < runs; ++r) {
        decoded.push_back(decode_ms(argv[1], frames, checksum));
        limit.push_back(limit_ms(file, frames, picture, checksum));
    }
    double d = median(decoded), l = median(limit);
    std::printf("%lld frames, %zu bytes: decoder %.3f ms, limit %.3f ms, ratio %.2f (checksum %u)\n",
                static_cast<long long>(frames), file.size(), d, l, d / l, checksum);
    return 0;
}
