// The peak signal-to-noise ratio of one PNG's colours against another's, of the same size, over
// r, g and b, in dB, and the mean squared error it comes from:
//
//   psnr SOURCE.png RESULT.png   -> "PSNR MSE"
#include <cmath>
#include <cstdio>

#include "tools/frames/inputerror.h"
#include "tools/frames/pngframe.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: psnr SOURCE.png RESULT.png\n");
        return 2;
    }
    try {
        frames::Frame a = frames::read_png_frame(argv[1]), b = frames::read_png_frame(argv[2]);
        if (a.size != b.size) {
            std::fprintf(stderr, "psnr: the pictures differ in size\n");
            return 1;
        }
        std::vector<std::uint8_t> x = frames::rgba_of(a), y = frames::rgba_of(b);
        double squares = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (i % 4 != 3)
                squares += (double(x[i]) - y[i]) * (double(x[i]) - y[i]);
        double mse = squares / (3.0 * static_cast<double>(a.size.pixels()));
        std::printf("%.3f %.4f\n", mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0, mse);
    } catch (const frames::InputError& e) {
        std::fprintf(stderr, "psnr: %s\n", e.what());
        return 1;
    }
    return 0;
}
