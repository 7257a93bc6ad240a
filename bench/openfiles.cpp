// Opens COUNT small files one after another through the decoding API and takes each one's first
// frame, as a program that looks through a folder would; prints the median time per file over
// RUNS rounds. It uses only what every version of the API offers, so the same source measures an
// older build beside this one.
//
//   openfiles DIR COUNT [RUNS]      (DIR/0.fli ... DIR/<COUNT-1>.fli)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation/animation.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: openfiles DIR COUNT [RUNS]\n", stderr);
        return 2;
    }
    std::string dir = argv[1];
    int count = std::atoi(argv[2]);
    int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    std::vector<double> per_file;
    unsigned checksum = 0;
    for (int r = 0; r < runs; ++r) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            vumo::Animation animation(dir + "/" + std::to_string(i) + ".fli");
            if (const vumo::Frame* frame = animation.next())
                checksum += frame->pixels[static_cast<std::size_t>(i)];
        }
        std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        per_file.push_back(took.count() / count);
    }
    std::sort(per_file.begin(), per_file.end());
    std::printf("%d files: %.1f us a file (median of %d rounds, checksum %u)\n", count, per_file[per_file.size() / 2],
                runs, checksum);
    return 0;
}
