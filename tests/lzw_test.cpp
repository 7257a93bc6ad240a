// The GIF coder's codes, read back by giflib: every pixel comes back as itself, or where it
// may be left transparent, as itself or the transparent index; and what may be left
// transparent costs what a run of the transparent index alone would.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/fliexport/gifimage.h"
#include "tools/fliexport/lzw.h"

namespace {

using fliexport::GifImage;
using fliexport::LzwEncoder;

struct Pixels {
    std::vector<std::uint8_t> pixels, free;
};

// `width` x `height` pixels of `colours` indices in runs of up to `run`; with `free_every`,
// every so many of them in a row free (0: none).
Pixels made(int width, int height, int colours, int run, int free_every, unsigned seed)
{
    std::mt19937 random(seed);
    Pixels p;
    auto n = static_cast<std::size_t>(width * height);
    while (p.pixels.size() < n) {
        auto index = static_cast<std::uint8_t>(random() % static_cast<unsigned>(colours));
        auto length = 1 + random() % static_cast<unsigned>(run);
        for (unsigned i = 0; i < length && p.pixels.size() < n; ++i)
            p.pixels.push_back(index);
    }
    if (free_every > 0) {
        p.free.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            p.free[i] = (i / static_cast<std::size_t>(free_every)) % 3 != 0 || random() % 5 == 0;
    }
    return p;
}

GifImage encoded(LzwEncoder& lzw, const Pixels& p, int width, int height, int code_size, int transparent)
{
    GifImage image;
    image.rect = {0, 0, width, height};
    image.code_size = code_size;
    image.transparent = transparent;
    image.code = lzw.encode(p.pixels, p.free, code_size, transparent);
    return image;
}

void expect_read_back(const GifImage& image, const Pixels& p)
{
    std::vector<std::uint8_t> back = fliexport::read_gif_codes(image);
    ASSERT_EQ(back.size(), p.pixels.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < back.size(); ++i) {
        bool may_skip = !p.free.empty() && p.free[i] && image.transparent >= 0;
        if (back[i] != p.pixels[i] && !(may_skip && back[i] == image.transparent) && wrong++ == 0)
            ADD_FAILURE() << "pixel " << i << ": " << int{back[i]} << " for " << int{p.pixels[i]};
    }
}

struct Case {
    const char* name;
    int width, height, code_size, colours, run, free_every, transparent;
};

TEST(LzwEncoder, EveryPixelComesBackAsItselfOrTransparentWhereFree)
{
    const Case cases[] = {
        {"one pixel", 1, 1, 2, 4, 1, 0, -1},
        {"noise of 4 colours", 97, 61, 2, 4, 1, 0, -1},
        {"noise of 256, the table full and cleared", 320, 200, 8, 256, 1, 0, -1},
        {"runs of 16 colours", 640, 480, 4, 16, 40, 0, -1},
        {"one colour: the longest strings", 640, 480, 8, 1, 1, 0, -1},
        {"free runs, the transparent index unused", 320, 200, 7, 100, 6, 17, 120},
        {"free runs, the transparent index also a colour", 320, 200, 7, 100, 6, 17, 3},
        {"mostly free over long runs", 640, 480, 6, 50, 300, 900, 60},
        {"free noise of 256", 320, 200, 8, 255, 1, 5, 255},
        {"all free", 64, 64, 3, 8, 1, 1, 7},
    };
    LzwEncoder lzw;  // one coder for every case, as a thread keeps one for every frame
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels p = made(c.width, c.height, c.colours, c.run, c.free_every, seed++);
        if (std::string(c.name) == "all free")
            p.free.assign(p.pixels.size(), 1);
        GifImage image = encoded(lzw, p, c.width, c.height, c.code_size, c.transparent);
        expect_read_back(image, p);
        // Read back and made again with codes one bit wider, the picture stays.
        if (c.code_size < 8) {
            GifImage wider = fliexport::widen_gif_image(image, c.code_size + 1, lzw);
            EXPECT_EQ(wider.code_size, c.code_size + 1);
            EXPECT_EQ(fliexport::read_gif_codes(wider), fliexport::read_gif_codes(image));
        }
    }
}

TEST(LzwEncoder, FreePixelsCostWhatARunOfTheTransparentIndexDoes)
{
    // Free pixels of many colours, in a row of 64,000: as short as the transparent index alone.
    LzwEncoder lzw;
    Pixels noise = made(320, 200, 200, 3, 0, 7);
    noise.free.assign(noise.pixels.size(), 1);
    Pixels run{std::vector<std::uint8_t>(noise.pixels.size(), 201), {}};
    EXPECT_EQ(lzw.encode(noise.pixels, noise.free, 8, 201).size(), lzw.encode(run.pixels, {}, 8, -1).size());
}

TEST(LzwEncoder, AFreePixelStartsTheRunThatItsOwnIndexGoesOnWith)
{
    // Each row: two changed pixels, six that kept the colour 5, ten changed to 5, and the rest
    // kept, of colour 1. Where the changed pair ends, a string started as 5 runs on through the
    // changed 5s; started as transparent, it would stop at them. So the frame is smaller than
    // with every kept pixel transparent.
    const int width = 64, height = 64;
    Pixels p{std::vector<std::uint8_t>(width * height, 1), std::vector<std::uint8_t>(width * height, 1)};
    for (int y = 0; y < height; ++y) {
        auto row = static_cast<std::size_t>(y * width);
        for (int x = 0; x < 18; ++x) {
            p.pixels[row + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x < 2 ? 2 + (x + y) % 8 : 5);
            p.free[row + static_cast<std::size_t>(x)] = x >= 2 && x < 8;
        }
    }
    LzwEncoder lzw;
    GifImage image = encoded(lzw, p, width, height, 4, 0);
    expect_read_back(image, p);
    Pixels transparent_alone = p;
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        if (p.free[i])
            transparent_alone.pixels[i] = 0;
    transparent_alone.free.clear();
    EXPECT_LT(image.code.size(), lzw.encode(transparent_alone.pixels, {}, 4, -1).size());
}

}  // namespace
