// Writes the benchmark files of animations made of a few sprites, the kind that game files are
// full of, and of two other kinds that the GIF and WebP exports must not grow on:
//
//   make_sprite_file OUT KIND [FRAMES]
//
//   box        320 x 200 FLI, speed 5: a 24 x 24 box of one colour moving 3 pixels right and
//              1 down a frame (wrapping round) over a flat background; 200 frames unless given
//   sprites    320 x 200 FLI, speed 5: 8 round sprites of 20 x 20 in three colours (a ring, a
//              body and an eye), each moving in a straight line of its own at 1 to 4 pixels a
//              frame and bouncing off the edges, over a still picture of bricks and a sky
//              gradient of 48 colours; 2000 frames unless given
//   sprites-flc  the same at 640 x 480 FLC, 40 ms a frame, 12 sprites of 32 x 32; 300 frames
//   cycle      320 x 200 FLI, speed 5: a still picture of diagonal stripes in 64 colours whose
//              palette turns round by one colour a frame; 100 frames
//   alternate  320 x 200 FLI, speed 5: frames alternate between two pictures, the bricks and
//              the stripes; 100 frames
//
// Every picture is made as it is written, so that a file of many frames holds only two.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "tools/writer/flc_writer.h"
#include "tools/writer/fli_writer.h"

namespace {

using writer::Palette;
using writer::Picture;

struct Canvas {
    int width, height;
    Picture pixels;
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Bricks of four colours in the lower two thirds, a sky of 48 colours above them.
Canvas bricks(int width, int height)
{
    Canvas c{width, height, Picture(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (y < height / 3) {
                c.at(x, y) = static_cast<std::uint8_t>(16 + y * 48 / (height / 3));
                continue;
            }
            int row = y / 8, shift = row % 2 == 0 ? 0 : 8;
            bool mortar = y % 8 == 0 || (x + shift) % 16 == 0;
            c.at(x, y) = static_cast<std::uint8_t>(mortar ? 64 : 65 + (row * 7 + (x + shift) / 16 * 3) % 3);
        }
    }
    return c;
}

Canvas stripes(int width, int height)
{
    Canvas c{width, height, Picture(static_cast<std::size_t>(width * height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            c.at(x, y) = static_cast<std::uint8_t>(128 + (x + y) / 3 % 64);
    return c;
}

// A round sprite of `side` pixels: a ring, a body and an eye; outside the circle, the picture.
void draw_sprite(Canvas& c, int left, int top, int side, std::uint8_t body)
{
    const int r = side / 2;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            int dx = x - r, dy = y - r, d = dx * dx + dy * dy;
            if (d >= r * r)
                continue;
            std::uint8_t colour = d >= (r - 2) * (r - 2) ? 200 : body;
            if ((dx - r / 3) * (dx - r / 3) + (dy + r / 3) * (dy + r / 3) < (r / 4) * (r / 4))
                colour = 201;
            c.at(left + x, top + y) = colour;
        }
    }
}

// Where a sprite moving `step` a frame from `start` is at `frame`, bouncing between 0 and `room`.
int bounced(int start, int step, int frame, int room)
{
    int p = (start + step * frame) % (2 * room);
    if (p < 0)
        p += 2 * room;
    return p <= room ? p : 2 * room - p;
}

// 6-bit components for FLI, 8-bit for FLC.
Palette palette(int shift, int turn)
{
    Palette p(writer::kPaletteBytes);
    for (int i = 0; i < 256; ++i) {
        int r = (i * 37) % 64, g = (i * 11) % 64, b = (i * 23) % 64;
        if (i >= 16 && i < 64)
            r = 10, g = 20 + (i - 16) / 2, b = 40 + (i - 16) / 3;
        if (i >= 128 && i < 192) {
            int j = (i - 128 + turn) % 64;
            r = j, g = 63 - j, b = (j * 2) % 64;
        }
        p[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(r << shift);
        p[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>(g << shift);
        p[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(b << shift);
    }
    return p;
}

Canvas sprites_at(const Canvas& background, int frame, int count, int side)
{
    Canvas c = background;
    for (int s = 0; s < count; ++s) {
        int x = bounced(s * 37, 1 + s % 4, frame, c.width - side);
        int y = bounced(s * 23, 1 + (s + 2) % 3, frame, c.height - side);
        draw_sprite(c, x, y, side, static_cast<std::uint8_t>(202 + s));
    }
    return c;
}

struct Kind {
    int width = writer::kWidth, height = writer::kHeight, frames = 100;
    bool flc = false;
    std::function<void(int, Picture&, Palette&)> frame;  // picture and palette of frame k
};

bool make_kind(const std::string& name, Kind& kind)
{
    if (name == "box") {
        kind.frames = 200;
        kind.frame = [&kind](int k, Picture& p, Palette& pal) {
            Canvas c{kind.width, kind.height, Picture(writer::kPixels, 0)};
            int x = (k * 3) % (c.width - 24), y = k % (c.height - 24);
            for (int row = y; row < y + 24; ++row)
                for (int col = x; col < x + 24; ++col)
                    c.at(col, row) = 1;
            p = std::move(c.pixels);
            pal = palette(0, 0);
        };
    } else if (name == "sprites" || name == "sprites-flc") {
        kind.flc = name == "sprites-flc";
        if (kind.flc)
            kind.width = 640, kind.height = 480;
        kind.frames = kind.flc ? 300 : 2000;
        auto background = std::make_shared<Canvas>(bricks(kind.width, kind.height));
        kind.frame = [&kind, background](int k, Picture& p, Palette& pal) {
            p = sprites_at(*background, k, kind.flc ? 12 : 8, kind.flc ? 32 : 20).pixels;
            pal = palette(kind.flc ? 2 : 0, 0);
        };
    } else if (name == "cycle") {
        kind.frame = [&kind](int k, Picture& p, Palette& pal) {
            p = stripes(kind.width, kind.height).pixels;
            pal = palette(0, k);
        };
    } else if (name == "alternate") {
        kind.frame = [&kind](int k, Picture& p, Palette& pal) {
            p = (k % 2 == 0 ? bricks(kind.width, kind.height) : stripes(kind.width, kind.height)).pixels;
            pal = palette(0, 0);
        };
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Kind kind;
    if (argc < 3 || argc > 4 || !make_kind(argv[2], kind)) {
        std::fputs("usage: make_sprite_file OUT box|sprites|sprites-flc|cycle|alternate [FRAMES]\n", stderr);
        return 2;
    }
    if (argc == 4)
        kind.frames = std::atoi(argv[3]);
    std::unique_ptr<writer::AnimationEncoder> encoder;
    if (kind.flc) {
        writer::FlcSettings settings;
        settings.size = {kind.width, kind.height};
        settings.speed_ms = 40;
        settings.forms = {writer::PixelForm::kByteRun};
        settings.forms.resize(static_cast<std::size_t>(kind.frames) + 1, writer::PixelForm::kDeltaFlc);
        encoder = std::make_unique<writer::FlcEncoder>(settings);
    } else {
        encoder = std::make_unique<writer::FliEncoder>(5);
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::uint64_t size = 0;
    auto put = [&](const writer::Bytes& bytes) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            std::perror(argv[1]);
            std::exit(1);
        }
        size += bytes.size();
    };
    put(writer::Bytes(static_cast<std::size_t>(encoder->header_size()), 0));
    put(encoder->lead());
    for (int k = 0; k < kind.frames; ++k) {
        Picture picture;
        Palette colours;
        kind.frame(k, picture, colours);
        put(encoder->add(std::move(picture), std::move(colours)));
    }
    put(encoder->ring());
    std::fseek(out, 0, SEEK_SET);
    writer::Bytes header = encoder->file_header(size);
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
