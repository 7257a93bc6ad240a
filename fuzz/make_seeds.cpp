// Writes the seed corpora of the fuzz targets: whole files of every chunk kind, damaged files like
// those of the tests, bare bodies for the decoder targets, and the PNG frames, raw pictures,
// palettes, GIFs and WebPs that vumo-fliwrite reads, good and bad.
//
//   make_seeds DIR     (creates DIR/file, DIR/pixels, DIR/colors, DIR/differential, DIR/decoder, DIR/writer_inputs,
//                      DIR/fliinfo, DIR/export_options, DIR/writer_roundtrip)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "anim_writer.h"
#include "png_writer.h"
#include "tools/writer/flc_writer.h"
#include "tools/writer/fli_writer.h"

namespace {

using writer::Bytes;
using writer::Palette;
using writer::Picture;
namespace fs = std::filesystem;

// Writes over a file of the same name, so a second run refreshes the corpus. A file that can't be
// opened ends the whole program with code 1.
void save(const fs::path& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Puts the choice byte in front, which a target takes off its input before it reads the rest as
// the file or body.
Bytes prefixed(std::uint8_t first, const Bytes& rest)
{
    Bytes all = {first};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// A 40 x 40 square on a background of colour 3, in rows 50 to 89. Nothing clips it: x must be at
// most kWidth - 40, or its right edge runs on into the next row.
Picture square(int x, std::uint8_t colour)
{
    Picture p(writer::kPixels, 3);
    for (int row = 50; row < 90; ++row)
        for (int col = x; col < x + 40; ++col)
            p[static_cast<std::size_t>(row * writer::kWidth + col)] = colour;
    return p;
}

// Components count upwards from shift and wrap at 64, so each fits the DAC's 6 bits: with shift 3,
// component 60 is 63 and component 61 is 0. Two shifts less than 64 apart differ in every
// component, which makes the whole palette change between frames.
Palette palette(int shift)
{
    Palette p(writer::kPaletteBytes);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(shift)) % 64);
    return p;
}

// The generator's sequence is fixed by the C++ standard, so the same seed gives the same picture
// on every run. The cast keeps the low 8 bits of each number.
Picture noise(unsigned seed)
{
    std::mt19937 random(seed);
    Picture p(writer::kPixels);
    for (auto& v : p)
        v = static_cast<std::uint8_t>(random());
    return p;
}

// ---- What vumo-fliwrite reads: the first byte picks 0 PNG, 1 raw picture, 2 palette ----------

using testing_support::PngKind;
using testing_support::PngPicture;

// Diagonal bands of 8 x 8 blocks. The remainder keeps each index below `colours`, so no sample
// falls outside the palette; the caller must choose a bit depth that can hold colours - 1, as 4
// bits do for 16. The blue component wraps at 256: entry 37 gets 259 - 256 = 3.
PngPicture png_stripes(int colours, int bit_depth, bool interlaced)
{
    PngPicture png;
    png.bit_depth = bit_depth;
    png.interlaced = interlaced;
    for (int i = 0; i < colours; ++i)
        png.palette.push_back(
            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x)
            png.samples.push_back(static_cast<std::uint8_t>((x / 8 + y / 8) % colours));
    return png;
}

// The bytes of a seed file that a writer has just made at `scratch`, which goes.
Bytes scratch_bytes(const fs::path& scratch, bool written)
{
    if (!written) {
        std::fprintf(stderr, "make_seeds: a seed file could not be written\n");
        std::exit(1);
    }
    std::ifstream in(scratch, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(scratch);
    return bytes;
}

Bytes png_bytes(const fs::path& scratch, const PngPicture& png)
{
    return scratch_bytes(scratch, testing_support::write_png(scratch.string(), png));
}

// GIFs with every disposal, a transparent colour and a local table; WebPs lossless and lossy.
void animation_seeds(const fs::path& dir)
{
    using testing_support::Disposal;
    using testing_support::GifImage;
    fs::path scratch = dir / "scratch";
    testing_support::GifAnimation gif{8, 6, {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {9, 9, 9}}, {}};
    gif.images = {
        GifImage{0, 0, 8, 6, Bytes(48, 0), {}, -1, Disposal::kNone, 20},
        GifImage{1, 1, 3, 2, {1, 3, 1, 1, 2, 1}, {}, 3, Disposal::kBackground, 0},
        GifImage{4, 2, 4, 4, Bytes(16, 2), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, -1, Disposal::kPrevious, 7},
        GifImage{6, 5, 4, 3, Bytes(12, 1), {}, -1, Disposal::kNone, 10},  // past the canvas's edge
    };
    save(dir / "gif-disposals", prefixed(3, scratch_bytes(scratch, testing_support::write_gif(scratch.string(), gif))));
    std::vector<testing_support::WebpFrame> frames;
    for (int f = 0; f < 3; ++f) {
        Bytes rgba;
        for (int i = 0; i < 8 * 6; ++i)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 5 + f * 40), static_cast<std::uint8_t>(f * 90), 77,
                                     static_cast<std::uint8_t>(i % 7 == 0 ? 0 : 255)});
        frames.push_back({rgba, 30 + 20 * f});
    }
    for (bool lossless : {true, false})
        save(dir / (lossless ? "webp-lossless" : "webp-lossy"),
             prefixed(4, scratch_bytes(scratch, testing_support::write_webp(scratch.string(), 8, 6, frames, lossless))));
}

void save_writer_inputs(const fs::path& dir)
{
    fs::path scratch = dir / "scratch.png";
    auto png = [&](const char* name, const PngPicture& picture) {
        save(dir / name, prefixed(0, png_bytes(scratch, picture)));
    };
    png("png-256", png_stripes(256, 8, false));
    png("png-16-interlaced", png_stripes(16, 4, true));
    png("png-2-bit", png_stripes(4, 2, false));
    png("png-1-bit", png_stripes(2, 1, false));
    PngPicture stray = png_stripes(5, 8, false);
    stray.samples[1000] = 5;  // a colour past the palette
    png("png-stray-index", stray);
    PngPicture wide = png_stripes(4, 8, false);
    wide.width = 321;
    wide.samples.assign(321 * 200, 1);
    png("png-321-wide", wide);
    PngPicture rgb;
    rgb.kind = PngKind::kRgb;
    rgb.samples.assign(320 * 200 * 3, 9);
    png("png-rgb", rgb);
    Bytes whole = png_bytes(scratch, png_stripes(256, 8, true));
    save(dir / "png-cut",
         prefixed(0, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))));

    save(dir / "raw-picture", prefixed(1, square(20, 7)));
    save(dir / "raw-picture-short", prefixed(1, Bytes(100, 1)));
    save(dir / "raw-picture-long", prefixed(1, Bytes(writer::kPixels + 1, 1)));
    save(dir / "palette", prefixed(2, palette(5)));
    Palette bright = palette(0);
    bright[700] = 64;
    save(dir / "palette-bright", prefixed(2, bright));
    save(dir / "palette-short", prefixed(2, Bytes(767, 0)));
    animation_seeds(dir);
}

// Four small frames written once in each pixel form, with extras, and cut short. The size is odd
// both ways and far from 320x200, so nothing can lean on the FLI picture's fixed size.
void flc_seeds(const fs::path& dir)
{
    using writer::PixelForm;
    const writer::PictureSize size{37, 23};
    std::vector<Picture> pictures;
    std::vector<Palette> palettes;
    for (int i = 0; i < 4; ++i) {
        Picture p(size.pixels(), static_cast<std::uint8_t>(i));
        // Frame i has background colour i and a 9 x 6 block that moves 3 right and 1 down each
        // time. The last block covers columns 9 to 17 and rows 3 to 8, inside 37 x 23.
        for (int y = i; y < i + 6; ++y)
            for (int x = 3 * i; x < 3 * i + 9; ++x)
                p[static_cast<std::size_t>(y * size.width + x)] = static_cast<std::uint8_t>(50 + i);
        pictures.push_back(p);
        Palette pal(768);
        // i / 2 gives 0, 0, 1, 1, so the colours change only at the third frame. Components use
        // the full 8 bits, wrapping at 256, unlike the 0 to 63 of the FLI palettes here.
        for (std::size_t c = 0; c < pal.size(); ++c)
            pal[c] = static_cast<std::uint8_t>(c * 3 + static_cast<std::size_t>(i / 2) * 40);
        palettes.push_back(pal);
    }
    // Each variant starts from fresh settings, so a change made for one seed can't leak into the
    // next.
    auto flc = [&](auto change) {
        writer::FlcSettings s;
        s.size = size;
        change(s);
        return writer::flc_animation(s, pictures, palettes);
    };
    auto forms = [&](PixelForm form) {
        // A delta form needs a picture to build on, so the first frame is a COPY and the form
        // under test follows.
        return flc([&](writer::FlcSettings& s) { s.forms = {PixelForm::kCopy, form, form, form, form}; });
    };
    Bytes plain = flc([](writer::FlcSettings&) {});
    std::vector<std::pair<std::string, Bytes>> files = {
        {"flc", plain},
        {"flc-delta-flc", forms(PixelForm::kDeltaFlc)},
        {"flc-delta-fli", forms(PixelForm::kDeltaFli)},
        {"flc-byte-run", forms(PixelForm::kByteRun)},
        {"flc-extras", flc([](writer::FlcSettings& s) {
             s.prefix_chunk = s.postage_stamp = s.pad_chunks = s.zero_oframes = true;
             s.unknown_chunk = 0x99;
         })},
    };
    std::vector<Picture> black_second = pictures;
    // BLACK can only express a picture that is colour 0 throughout, so the second picture is made
    // so.
    black_second[1].assign(size.pixels(), 0);
    writer::FlcSettings black;
    black.size = size;
    black.forms = {PixelForm::kCopy, PixelForm::kBlack};
    files.push_back({"flc-black", writer::flc_animation(black, black_second, palettes)});
    // With a 128-byte file header, 100 cuts inside it and 140 falls 12 bytes into the first
    // frame's 16-byte header; the last cut loses just the final byte.
    for (std::size_t cut : {std::size_t{100}, std::size_t{140}, plain.size() / 2, plain.size() - 1})
        files.push_back(
            {"flc-cut-" + std::to_string(cut), Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(cut))});
    for (const auto& [name, bytes] : files)
        for (int mode : {0, 5})
            save(dir / (name + "-" + std::to_string(mode)), prefixed(static_cast<std::uint8_t>(mode), bytes));
}

// For the converter's options: seven bytes of options (format and flags, scale, width's and
// height's size class, key, sheet columns, frames) and the frames of a FLC file after its header,
// at the sides of 37 x 23, 1 x 1, 4097 x 3 and 49152 x 9 (indices into the target's table).
void export_option_seeds(const fs::path& dir)
{
    const fs::path decoder = dir.parent_path() / "decoder";
    std::ifstream in(decoder / "flc-0", std::ios::binary);
    Bytes flc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes frames(flc.begin() + 1 + 128, flc.end());
    struct Seed {
        const char* name;
        Bytes options;
    } seeds[] = {
        {"gif-37x23", {0, 0, 7, 7, 0, 0, 3}},
        {"webp-4to3-key", {1 | 4 | 8, 1, 7, 7, 9, 0, 3}},
        {"png-1x1-4to3", {2 | 4, 0, 0, 0, 0, 0, 1}},
        {"sheet-columns", {3, 2, 7, 7, 0, 2, 3}},
        {"gif-4097x3-scale16", {0, 15, 13, 2, 0, 0, 2}},
        {"png-49152x9-4to3", {2 | 4, 0, 16, 5, 0, 0, 1}},
    };
    for (const auto& seed : seeds) {
        Bytes all = seed.options;
        all.insert(all.end(), frames.begin(), frames.end());
        save(dir / seed.name, all);
    }
}

// For the writer's round trip: ten bytes of settings (width's and height's size class, frames,
// the frames' forms, extras, the unknown chunk's type, the pause, the aspect) and the bytes that
// fill the pictures and palettes.
void writer_roundtrip_seeds(const fs::path& dir)
{
    Bytes fill;
    for (int i = 0; i < 256; ++i)
        fill.push_back(static_cast<std::uint8_t>(i * 37 + (i >> 3)));
    struct Seed {
        const char* name;
        Bytes settings;
    } seeds[] = {
        {"37x37-smallest", {9, 9, 3, 0, 0, 0, 40, 0, 0, 0}},
        {"1x1", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"65535x1-every-form", {15, 0, 3, 0xE4, 0, 0, 10, 0, 1, 1}},
        {"1x65535-delta-flc", {0, 15, 2, 0x10, 0, 0, 10, 0, 0, 0}},
        {"320x200-extras", {13, 11, 3, 0, 31, 5, 70, 0, 6, 5}},
    };
    for (const auto& seed : seeds) {
        Bytes all = seed.settings;
        all.insert(all.end(), fill.begin(), fill.end());
        save(dir / seed.name, all);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_seeds DIR\n", stderr);
        return 2;
    }
    fs::path dir = argv[1];
    for (const char* sub : {"file", "pixels", "colors", "differential", "decoder", "writer_inputs", "fliinfo",
                            "export_options", "writer_roundtrip"})
        fs::create_directories(dir / sub);

    // Whole files: a moving square (BRUN then LC), palette cycling (COLOR deltas), BLACK, COPY.
    std::vector<Picture> pictures = {square(10, 9), square(20, 9), square(30, 10), Picture(writer::kPixels, 0),
                                     noise(1)};
    std::vector<Palette> palettes = {palette(0), palette(0), palette(3), palette(6), palette(6)};
    Bytes animation = writer::animation(pictures, palettes, 1);
    for (int colours : {0, 1})
        save(dir / "file" / ("animation-" + std::to_string(colours)),
             prefixed(static_cast<std::uint8_t>(colours), animation));
    Bytes header = writer::header(2, 0);
    auto file_of = [&](const Bytes& frame) {
        Bytes all = prefixed(1, header);
        all.insert(all.end(), frame.begin(), frame.end());
        return all;
    };
    save(dir / "file" / "empty-frame", file_of(writer::empty_frame()));
    save(dir / "file" / "bad-frame-type", file_of(writer::frame_raw(30, 0x1234, 1, Bytes(14, 0))));
    save(dir / "file" / "size-below-16", file_of(writer::frame_raw(10, 0xF1FA, 1, Bytes(20, 0))));
    save(dir / "file" / "size-0-chunk",
         file_of(writer::frame_raw(28, 0xF1FA, 9, Bytes{0, 0, 0, 0, 11, 0, 1, 0, 0, 1, 1, 2})));
    save(dir / "file" / "cut", Bytes(animation.begin(), animation.begin() + 400));

    // Whole files for the host decoder beside the PC program; the first byte picks passes, path or
    // memory, and when the ring frame is asked for. A loop through the ring frame, one without it,
    // files cut inside a header and inside a frame, a damaged frame and the damaged frames above.
    auto differential = [&](const std::string& name, const Bytes& file) {
        for (int mode : {0, 6, 13})
            save(dir / "differential" / (name + "-" + std::to_string(mode)),
                 prefixed(static_cast<std::uint8_t>(mode), file));
    };
    differential("animation", animation);
    Bytes once = writer::header(static_cast<std::int16_t>(pictures.size()), 2);
    Bytes first = writer::first_frame(pictures[0], palettes[0]);
    once.insert(once.end(), first.begin(), first.end());
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        Bytes delta = writer::delta_frame(pictures[i - 1], palettes[i - 1], pictures[i], palettes[i]);
        once.insert(once.end(), delta.begin(), delta.end());
    }
    differential("without-ring", once);
    Bytes large = once;
    Bytes oversized = writer::frame_raw(16 + 65536, 0xF1FA, 1, Bytes(65536, 0));
    large.insert(large.end(), oversized.begin(), oversized.end());
    differential("frame-over-64k", large);
    for (std::size_t cut : {std::size_t{100}, std::size_t{140}, animation.size() / 2, animation.size() - 1})
        differential("cut-" + std::to_string(cut),
                     Bytes(animation.begin(), animation.begin() + static_cast<std::ptrdiff_t>(cut)));
    Bytes damaged = animation;
    damaged[128 + 4] ^= 0xFF;  // frame 1's type word
    differential("bad-first-frame", damaged);
    for (const char* name : {"empty-frame", "bad-frame-type", "size-below-16", "size-0-chunk"}) {
        std::ifstream in(dir / "file" / name, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        differential(name, Bytes(bytes.begin() + 1, bytes.end()));
    }

    // FLC files for the host decoder: every pixel form, the extras other writers add, and cuts and
    // damage at the places the format's faults name. The FLI files above come along too.
    flc_seeds(dir / "decoder");
    for (const char* name : {"animation-6", "without-ring-6", "cut-140-6", "bad-first-frame-6"})
        fs::copy_file(dir / "differential" / name, dir / "decoder" / name, fs::copy_options::overwrite_existing);
    // The inspector reads what the decoder reads, with the same first byte passed over.
    fs::copy(dir / "decoder", dir / "fliinfo", fs::copy_options::overwrite_existing | fs::copy_options::recursive);

    // Bodies: the first byte picks the pixel decoder (0 BRUN, 1 LC, 2 COPY).
    save(dir / "pixels" / "brun", prefixed(0, writer::brun_body(pictures[0])));
    save(dir / "pixels" / "brun-noise", prefixed(0, writer::brun_body(noise(2))));
    if (auto lc = writer::lc_body(pictures[0], pictures[1]))
        save(dir / "pixels" / "lc", prefixed(1, *lc));
    save(dir / "pixels" / "lc-edge", prefixed(1, Bytes{0xC7, 0, 2, 0, 1, 0xFF, 0x80, 0x42, 1, 0, 0x7F}));
    save(dir / "pixels" / "copy", prefixed(2, writer::copy_body(pictures[2])));

    save(dir / "colors" / "full", writer::colour_body_full(palettes[2]));
    if (auto delta = writer::colour_body_delta(palettes[1], palettes[2]))
        save(dir / "colors" / "delta", *delta);
    save(dir / "colors" / "past-255", Bytes{2, 0, 0xFE, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 5});

    save_writer_inputs(dir / "writer_inputs");
    export_option_seeds(dir / "export_options");
    writer_roundtrip_seeds(dir / "writer_roundtrip");
    return 0;
}
