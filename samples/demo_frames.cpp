// Draws the frames of the demo animation as raw pictures and palettes, for vumo-fliwrite:
//
//   vumo-demo-frames DIR    writes DIR/00.raw, DIR/00.pal, ... DIR/71.raw, DIR/71.pal
//
// A sunset sky whose bands flow by palette cycling, the word VUMO in cycling rainbow colours, a
// sun, a checkered ground and a ball bouncing across it. Two frames go black and one shows
// television snow, so that the file holds every kind of chunk. All arithmetic is on integers,
// so every host draws the same frames and the committed demo can be made again byte for byte.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kFrames = 72;

// Colour indices.
constexpr int kBallFirst = 1, kBallShades = 15;
constexpr int kGreyFirst = 16, kGreys = 16;
constexpr int kSkyFirst = 32, kSkyColours = 64;
constexpr int kLogoFirst = 100, kLogoColours = 32;
constexpr int kGroundLight = 128, kGroundDark = 129;
constexpr int kSun = 144, kShadow = kGreyFirst + 3;

constexpr int kHorizon = 150;
constexpr int kBallRadius = 14;
constexpr int kBlackFrames[] = {36, 37};
constexpr int kSnowFrame = 53;

struct Rgb {
    int r, g, b;
};

using Picture = std::vector<std::uint8_t>;
using Palette = std::array<Rgb, 256>;

void put(Picture& picture, int x, int y, int colour)
{
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
        picture[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(colour);
}

// ---- Palette -----------------------------------------------------------------------------------

Rgb mix(Rgb a, Rgb b, int step, int steps)
{
    return {a.r + (b.r - a.r) * step / steps, a.g + (b.g - a.g) * step / steps, a.b + (b.b - a.b) * step / steps};
}

// Colour `n` of `count` on a closed walk through `keys`, so that cycling it has no seam.
Rgb loop_colour(const std::vector<Rgb>& keys, int n, int count)
{
    int legs = static_cast<int>(keys.size());
    int position = n * legs;
    int leg = position / count;
    return mix(keys[static_cast<std::size_t>(leg)], keys[static_cast<std::size_t>((leg + 1) % legs)], position % count,
               count);
}

const std::vector<Rgb> kSkyKeys = {{2, 2, 16}, {20, 4, 30}, {50, 10, 28}, {63, 30, 8}, {63, 52, 20}, {34, 12, 30}};
const std::vector<Rgb> kRainbowKeys = {{63, 8, 8}, {63, 48, 0}, {16, 63, 8}, {0, 40, 63}, {40, 8, 63}};

Palette palette_at(int frame)
{
    Palette palette{};
    for (int i = 0; i < kBallShades; ++i)
        palette[static_cast<std::size_t>(kBallFirst + i)] =
            i < 10 ? mix({16, 2, 0}, {63, 22, 4}, i, 10) : mix({63, 22, 4}, {63, 60, 48}, i - 10, 4);
    for (int i = 0; i < kGreys; ++i)
        palette[static_cast<std::size_t>(kGreyFirst + i)] = {4 * i, 4 * i, 4 * i};
    // The sky's bands flow down and the letters' colours run the other way, one step a frame;
    // over the 72 frames both come round to where they began.
    for (int i = 0; i < kSkyColours; ++i)
        palette[static_cast<std::size_t>(kSkyFirst + i)] =
            loop_colour(kSkyKeys, (i - frame * kSkyColours / kFrames + 2 * kSkyColours) % kSkyColours, kSkyColours);
    for (int i = 0; i < kLogoColours; ++i)
        palette[static_cast<std::size_t>(kLogoFirst + i)] =
            loop_colour(kRainbowKeys, (i + frame * kLogoColours / kFrames * 2) % kLogoColours, kLogoColours);
    palette[kGroundLight] = {14, 36, 10};
    palette[kGroundDark] = {4, 18, 6};
    palette[kSun] = {63, 58, 30};
    return palette;
}

// ---- Scene -------------------------------------------------------------------------------------

void draw_sky(Picture& picture)
{
    for (int y = 0; y < kHorizon; ++y)
        for (int x = 0; x < kWidth; ++x)
            put(picture, x, y, kSkyFirst + y * kSkyColours / kHorizon);
}

// A checkerboard seen in perspective: rows nearer the horizon are further away, so their
// squares are smaller.
void draw_ground(Picture& picture)
{
    for (int y = kHorizon; y < kHeight; ++y) {
        int depth = 4000 / (y - kHorizon + 8);
        for (int x = 0; x < kWidth; ++x) {
            int across = (x - kWidth / 2) * 64 / (y - kHorizon + 8) + 1000;
            bool light = ((across / 16) + (depth / 16)) % 2 == 0;
            put(picture, x, y, light ? kGroundLight : kGroundDark);
        }
    }
}

// Points within radius + 1/2 of the centre, so that the rim has no lone pixels at its ends.
bool in_disc(int dx, int dy, int radius) { return dx * dx + dy * dy <= radius * radius + radius; }

void draw_disc(Picture& picture, int cx, int cy, int radius, int colour)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (in_disc(dx, dy, radius))
                put(picture, cx + dx, cy + dy, colour);
}

// Five rows of seven: V, U, M, O in a 5 x 7 grid each.
constexpr std::array<const char*, 7> kLogo = {
    "X...X X...X X...X .XXX.", "X...X X...X XX.XX X...X", "X...X X...X X.X.X X...X", "X...X X...X X.X.X X...X",
    "X...X X...X X...X X...X", ".X.X. X...X X...X X...X", "..X.. .XXX. X...X .XXX.",
};
constexpr int kLogoScale = 5, kLogoX = 103, kLogoY = 22, kShadowOffset = 3;

template <class Colour>
void draw_logo_cells(Picture& picture, int left, int top, Colour colour_at)
{
    for (int row = 0; row < static_cast<int>(kLogo.size()); ++row) {
        std::string line = kLogo[static_cast<std::size_t>(row)];
        for (int col = 0; col < static_cast<int>(line.size()); ++col) {
            if (line[static_cast<std::size_t>(col)] != 'X')
                continue;
            for (int y = 0; y < kLogoScale; ++y)
                for (int x = 0; x < kLogoScale; ++x) {
                    int px = left + col * kLogoScale + x, py = top + row * kLogoScale + y;
                    put(picture, px, py, colour_at(px, py));
                }
        }
    }
}

void draw_logo(Picture& picture)
{
    draw_logo_cells(picture, kLogoX + kShadowOffset, kLogoY + kShadowOffset, [](int, int) { return kShadow; });
    draw_logo_cells(picture, kLogoX, kLogoY, [](int x, int y) { return kLogoFirst + ((x + y) / 4) % kLogoColours; });
}

// Shaded in rings around a highlight up and to the left, as if lit from there.
void draw_ball(Picture& picture, int cx, int cy)
{
    const int r = kBallRadius, hx = -r / 3, hy = -r / 3;
    const int far = (r - hx) * (r - hx) + (r - hy) * (r - hy);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            if (!in_disc(dx, dy, r))
                continue;
            int d2 = (dx - hx) * (dx - hx) + (dy - hy) * (dy - hy);
            int shade = std::clamp(kBallShades - 1 - d2 * 2 * kBallShades / far, 0, kBallShades - 1);
            put(picture, cx + dx, cy + dy, kBallFirst + shade);
        }
}

// Across and back once, three bounces on the way: frame 72 would be frame 0 again.
void ball_position(int frame, int& x, int& y)
{
    int t = frame % kFrames, half = kFrames / 2;
    x = 30 + (t < half ? t : kFrames - t) * (kWidth - 60) / half;
    int bounce = kFrames / 3, u = frame % bounce;
    int height = 100 * 4 * u * (bounce - u) / (bounce * bounce);
    y = kHorizon + 6 - kBallRadius - height;
}

Picture scene(int frame)
{
    Picture picture(kWidth * kHeight, 0);
    draw_sky(picture);
    draw_disc(picture, 262, 52, 24, kSun);
    draw_logo(picture);
    draw_ground(picture);
    int x = 0, y = 0;
    ball_position(frame, x, y);
    draw_ball(picture, x, y);
    return picture;
}

Picture snow()
{
    std::mt19937 noise(1989);
    Picture picture(kWidth * kHeight);
    for (auto& p : picture)
        p = static_cast<std::uint8_t>(kGreyFirst + noise() % kGreys);
    return picture;
}

Picture picture_at(int frame)
{
    if (std::find(std::begin(kBlackFrames), std::end(kBlackFrames), frame) != std::end(kBlackFrames))
        return Picture(kWidth * kHeight, 0);
    if (frame == kSnowFrame)
        return snow();
    return scene(frame);
}

// ---- Files -------------------------------------------------------------------------------------

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

std::vector<std::uint8_t> palette_bytes(const Palette& palette)
{
    std::vector<std::uint8_t> bytes;
    for (Rgb c : palette)
        for (int v : {c.r, c.g, c.b})
            bytes.push_back(static_cast<std::uint8_t>(std::clamp(v, 0, 63)));
    return bytes;
}

std::string frame_name(const std::string& dir, int frame, const char* suffix)
{
    char name[16];
    std::snprintf(name, sizeof name, "/%02d%s", frame, suffix);
    return dir + name;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: vumo-demo-frames DIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    for (int frame = 0; frame < kFrames; ++frame) {
        std::string picture = frame_name(dir, frame, ".raw"), palette = frame_name(dir, frame, ".pal");
        if (!write_file(picture, picture_at(frame)) || !write_file(palette, palette_bytes(palette_at(frame)))) {
            std::perror(picture.c_str());
            return 1;
        }
    }
    return 0;
}
