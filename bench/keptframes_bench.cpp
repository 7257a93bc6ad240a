// How long a step back takes in vumo-view: the frame before the one shown, reached through the
// kept decoder states, on the benchmark maker's 640 x 480 FLC file of 2,000 DELTA_FLC frames.
// Prints the median and the largest over steps back from many places, and the same for a step
// on, in milliseconds, beside the time to decode one frame straight on.
//
//   keptframes_bench FILE.flc
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "viewer/keptframes.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-28s median %.3f ms, largest %.3f ms (%zu steps)\n", what, times[times.size() / 2], times.back(),
                times.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: keptframes_bench FILE.flc\n", stderr);
        return 2;
    }
    decoder::Decoder opened = decoder::Decoder::open_path(argv[1], 2);
    int frames = opened.frame_count();
    if (opened.status() < 0 || frames < 2) {
        std::fprintf(stderr, "keptframes_bench: %s\n", opened.message());
        return 1;
    }
    viewer::KeptFrames kept(std::move(opened), 2 * std::int64_t{frames});
    // Straight through once, as playback goes, keeping states on the way.
    std::vector<double> on;
    for (std::int64_t i = 0; i < frames; ++i) {
        auto start = Clock::now();
        if (kept.at(i) == nullptr)
            return 1;
        on.push_back(milliseconds(Clock::now() - start));
    }
    std::vector<double> back;
    for (std::int64_t i = frames - 1; i > 0; i -= 7) {
        kept.at(i);
        auto start = Clock::now();
        if (kept.at(i - 1) == nullptr)
            return 1;
        back.push_back(milliseconds(Clock::now() - start));
    }
    std::printf("a kept state every %lld frames, %.1f MiB kept\n", static_cast<long long>(kept.spacing()),
                static_cast<double>(kept.kept_bytes()) / (1 << 20));
    report("a frame on (playing)", on);
    report("a frame back", back);
    return 0;
}
