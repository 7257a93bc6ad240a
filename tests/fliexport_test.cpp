// vumo-fliexport as a user runs it, its GIF, WebP and PNG outputs read back by Pillow (and
// webpmux) and compared with vumo's own frames: every picture pixel for pixel, every start
// against vumo's schedule, merging, looping, failures that leave nothing behind, an output that
// would be the input, signals, and usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "animation/animation.h"
#include "fli_fixtures.h"
#include "run_process.h"
#include "sanitizers.h"
#include "test_machine.h"
#include "tools/writer/flc_writer.h"

namespace {

namespace fs = std::filesystem;
using writer::Bytes;
using writer::Palette;
using writer::Picture;
using Rgb = std::vector<std::uint8_t>;  // 64000 pixels of r, g, b

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vumo-fliexport-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    // Every file in it and its folders but the FLI files, by its name under it, sorted.
    std::vector<std::string> files_made() const
    {
        std::vector<std::string> made;
        for (const auto& entry : fs::recursive_directory_iterator(path_))
            if (entry.is_regular_file() && entry.path().extension() != ".fli")
                made.push_back(entry.path().string().substr(path_.size() + 1));
        std::sort(made.begin(), made.end());
        return made;
    }

private:
    std::string path_;
};

// The command line: the inputs in `dir`, then the arguments, those that name an output under
// "out" taken in `dir` too.
std::vector<std::string> inputs_then(const TempDir& dir, const std::vector<std::string>& inputs,
                                     const std::vector<std::string>& args)
{
    std::vector<std::string> line;
    for (const std::string& input : inputs)
        line.push_back(dir.file(input));
    for (const std::string& arg : args)
        line.push_back(arg.rfind("out", 0) == 0 ? dir.file(arg) : arg);
    return line;
}

void write_bytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_bytes(const std::string& path)
{
    std::error_code error;
    std::uintmax_t size = fs::file_size(path, error);
    if (error)
        return {};
    Bytes bytes(size);
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

testing_support::ProcessResult fliexport(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {VUMO_FLIEXPORT};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::run_process(argv, {});
}

// ---- vumo's side -------------------------------------------------------------------------------

struct Vumo {
    std::vector<Rgb> pictures;
    std::vector<vumo::Frame> frames;
    double pause_ms = 0;
};

Rgb rgb_of(const vumo::Frame& frame)
{
    Rgb rgb(3 * vumo::kPixels);
    for (std::size_t i = 0; i < frame.pixels.size(); ++i)
        std::memcpy(&rgb[3 * i], &frame.colours[3u * frame.pixels[i]], 3);
    return rgb;
}

Vumo vumo_frames(const std::string& path)
{
    Vumo v;
    vumo::Animation animation(path);
    v.pause_ms = animation.pause_seconds() * 1000;
    while (const vumo::Frame* frame = animation.next()) {
        v.frames.push_back(*frame);
        v.pictures.push_back(rgb_of(*frame));
    }
    EXPECT_TRUE(animation.ok()) << animation.status().message;
    return v;
}

// Frames with a square moving and changing its colour; the colours change wholly at frame 6
// and in part at frame 9, so later frames need their own colour tables.
std::vector<Picture> film_pictures(int frames)
{
    std::vector<Picture> pictures;
    for (int i = 0; i < frames; ++i)
        pictures.push_back(testing_support::square_picture(12 * i, 7 * i, 40, static_cast<std::uint8_t>(100 + i)));
    return pictures;
}

std::vector<Palette> film_palettes(int frames)
{
    std::vector<Palette> palettes;
    for (int i = 0; i < frames; ++i) {
        Palette palette = testing_support::ramp_palette(i < 6 ? 0 : 5);
        if (i >= 9)
            for (std::size_t c = 3 * 100; c < 3 * 112; ++c)
                palette[c] = static_cast<std::uint8_t>(63 - palette[c]);
        palettes.push_back(palette);
    }
    return palettes;
}

Bytes film(int frames, std::uint16_t speed)
{
    return writer::animation(film_pictures(frames), film_palettes(frames), speed);
}

// ---- The reader's side -------------------------------------------------------------------------

struct OutFrame {
    std::uint32_t duration_ms = 0;
    std::uint16_t box[4] = {};
    Rgb rgb;
};

struct OutAnimation {
    std::int32_t loop = -1;
    std::vector<OutFrame> frames;
};

bool read_back(const std::string& out, const std::string& dump)
{
    auto r = testing_support::run_process({VUMO_PYTHON, VUMO_READ_ANIMATION, out, dump}, {});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0;
}

template <class T>
T take(const Bytes& bytes, std::size_t& at)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | (static_cast<T>(bytes.at(at + i)) << (8 * i)));
    at += sizeof(T);
    return value;
}

OutAnimation read_animation_dump(const std::string& dump)
{
    OutAnimation a;
    Bytes bytes = read_bytes(dump);
    std::size_t at = 0;
    std::uint32_t count = take<std::uint32_t>(bytes, at);
    a.loop = static_cast<std::int32_t>(take<std::uint32_t>(bytes, at));
    for (std::uint32_t i = 0; i < count; ++i) {
        OutFrame f;
        f.duration_ms = take<std::uint32_t>(bytes, at);
        for (auto& side : f.box)
            side = take<std::uint16_t>(bytes, at);
        f.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 3 * vumo::kPixels));
        at += 3 * vumo::kPixels;
        a.frames.push_back(std::move(f));
    }
    return a;
}

OutAnimation read_animation(const std::string& out, const TempDir& dir)
{
    std::string dump = dir.file("dump");
    if (!read_back(out, dump))
        return {};
    return read_animation_dump(dump);
}

// ---- Checks ------------------------------------------------------------------------------------

struct Expect {
    double unit_ms;    // the format's unit of time
    int min_delay_ms;  // frames shown stay at least this long (the last one too, when looping)
    bool looping;
};

// Every frame read back is one of vumo's, in order, starting within half a unit of when vumo
// releases it; a frame that shows the same picture as the one before only holds it longer. The
// whole lasts as long as vumo's pass, within half a unit.
void expect_follows_vumo(const OutAnimation& out, const Vumo& v, const Expect& e)
{
    ASSERT_FALSE(out.frames.empty());
    const double half = e.unit_ms / 2 + 1e-6;
    double start = 0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < out.frames.size(); ++i) {
        SCOPED_TRACE("output frame " + std::to_string(i));
        const OutFrame& f = out.frames[i];
        bool holds = i > 0 && f.rgb == out.frames[i - 1].rgb;
        if (!holds) {
            while (k < v.pictures.size() &&
                   !(v.pictures[k] == f.rgb && std::abs(start - static_cast<double>(k) * v.pause_ms) <= half))
                ++k;
            ASSERT_LT(k, v.pictures.size()) << "no frame of vumo's shows this picture at " << start << " ms";
        }
        bool last = i + 1 == out.frames.size();
        if (!last || e.looping) {
            EXPECT_GE(f.duration_ms + 1e-6, e.min_delay_ms);
        }
        start += f.duration_ms;
    }
    EXPECT_NEAR(start, static_cast<double>(v.pictures.size()) * v.pause_ms, half);
    if (e.looping) {
        EXPECT_TRUE(out.frames.front().rgb == v.pictures.front()) << "a loop starts with frame 1";
    } else {
        EXPECT_TRUE(out.frames.back().rgb == v.pictures.back()) << "played once, the last frame stays";
    }
}

std::string reported(const testing_support::ProcessResult& r, const std::string& before, const std::string& after)
{
    std::size_t from = r.out.find(before);
    if (from == std::string::npos)
        return "";
    from += before.size();
    return r.out.substr(from, r.out.find(after, from) - from);
}

// ---- Tests -------------------------------------------------------------------------------------

class FliExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(VUMO_PYTHON).empty())
            GTEST_SKIP() << "no Python with Pillow to read the outputs back";
    }
    TempDir dir;
};

TEST_F(FliExport, AnimationsShowVumosFramesOnItsSchedule)
{
    struct Case {
        const char* name;
        const char* out;
        std::uint16_t speed;
        int frames;
        std::vector<std::string> flags;
        Expect expect;
        std::int32_t loop;  // as the reader reports it
        bool merges;        // frames merged, or for the slowest file, a long pause split
    } cases[] = {
        // clang-format off
        {"GIF", "a.gif", 5, 12, {}, {10, 20, true}, 0, false},
        {"WebP", "a.webp", 5, 12, {}, {1, 20, true}, 0, false},
        {"GIF once", "a.gif", 5, 12, {"--once"}, {10, 20, false}, -1, false},
        {"WebP once", "a.webp", 5, 12, {"--once"}, {1, 20, false}, 1, false},
        {"GIF at speed 1 merges", "a.gif", 1, 12, {}, {10, 20, true}, 0, true},
        {"WebP at speed 1 merges", "a.webp", 1, 12, {}, {1, 20, true}, 0, true},
        {"GIF at speed 1, once", "a.gif", 1, 12, {"--once"}, {10, 20, false}, -1, true},
        {"GIF at speed 1 keeping all", "a.gif", 1, 12, {"--min-delay", "0"}, {10, 0, true}, 0, false},
        {"WebP, a slower minimum", "a.webp", 3, 12, {"--min-delay", "60"}, {1, 60, true}, 0, true},
        {"GIF, many frames: rounding does not add up", "a.gif", 1, 250, {"--min-delay", "0"}, {10, 0, true}, 0, false},
        {"GIF, a pause longer than its delay field", "a.gif", 0xFFFF, 2, {"--once"}, {10, 20, false}, -1, true},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = dir.file("in.fli"), out = dir.file(c.out);
        write_bytes(in, film(c.frames, c.speed));
        std::vector<std::string> args = {in, "-o", out};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        auto r = fliexport(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << "standard error is no terminal: no progress line";
        Vumo v = vumo_frames(in);
        OutAnimation read = read_animation(out, dir);
        expect_follows_vumo(read, v, c.expect);
        EXPECT_EQ(read.loop, c.loop);
        EXPECT_EQ(reported(r, out + ", ", " bytes"), std::to_string(fs::file_size(out))) << r.out;
        EXPECT_EQ(reported(r, in + ": ", " frames"), std::to_string(v.frames.size())) << r.out;
        EXPECT_EQ(reported(r, "frames, ", " pictures"), std::to_string(read.frames.size())) << r.out;
        const char* why = c.speed == 0xFFFF ? " (long pauses split)" : " (frames due less than";
        EXPECT_EQ(r.out.find(why) != std::string::npos, c.merges) << r.out;
        fs::remove(out);
    }
}

// Frames after the first store only the rectangle where the picture changed; where the colours
// changed all over, that is the whole picture.
TEST_F(FliExport, AnimationsStoreOnlyWhatChanged)
{
    std::string in = dir.file("in.fli");
    write_bytes(in, film(8, 5));
    for (const char* name : {"a.gif", "a.webp"}) {
        SCOPED_TRACE(name);
        std::string out = dir.file(name);
        ASSERT_EQ(fliexport({in, "-o", out, "--min-delay", "0"}).status, 0);
        OutAnimation read = read_animation(out, dir);
        ASSERT_EQ(read.frames.size(), 8u);
        for (std::size_t i = 1; i < read.frames.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& box = read.frames[i].box;
            if (box[0] == 0xFFFF)
                GTEST_SKIP() << "webpmux is missing: no rectangles to check";
            int area = (box[2] - box[0]) * (box[3] - box[1]);
            // The square of 40 moves by (12, 7): the change is at most 52 x 47, and the WebP
            // encoder rounds offsets down to even ones.
            EXPECT_LE(area, i == 6 ? vumo::kPixels : 54 * 49);
            EXPECT_GE(area, i == 6 ? vumo::kPixels : 40 * 40);
        }
    }
}

// Frames whose colours go back and forth between the first frame's and others: every other
// frame carries a colour table of its own, the rest none. The pictures come back exact, and the
// tables are all freed (under AddressSanitizer a leak ends the tool with status 1).
TEST_F(FliExport, ColourTablesThatComeAndGoComeBackExact)
{
    std::vector<Picture> pictures = film_pictures(6);
    std::vector<Palette> palettes;
    for (int i = 0; i < 6; ++i)
        palettes.push_back(testing_support::ramp_palette(i % 2 == 0 ? 0 : 7));
    std::string in = dir.file("in.fli"), out = dir.file("a.gif");
    write_bytes(in, writer::animation(pictures, palettes, 5));
    auto r = fliexport({in, "-o", out, "--once"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Vumo v = vumo_frames(in);
    OutAnimation read = read_animation(out, dir);
    ASSERT_EQ(read.frames.size(), v.pictures.size());
    for (std::size_t i = 0; i < read.frames.size(); ++i)
        EXPECT_TRUE(read.frames[i].rgb == v.pictures[i]) << "frame " << i;
}

struct RgbaFrame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// Every frame of `out` (one for a PNG) as the reader shows it, clear pixels as four zeros.
std::vector<RgbaFrame> read_rgba(const std::string& out, const TempDir& dir)
{
    std::vector<RgbaFrame> frames;
    std::string dump = dir.file("dump");
    auto r = testing_support::run_process({VUMO_PYTHON, VUMO_READ_ANIMATION, "--rgba", out, dump}, {});
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.status != 0)
        return frames;
    Bytes bytes = read_bytes(dump);
    std::size_t at = 0;
    std::uint32_t count = take<std::uint32_t>(bytes, at);
    for (std::uint32_t i = 0; i < count; ++i) {
        RgbaFrame f;
        f.width = take<std::uint16_t>(bytes, at);
        f.height = take<std::uint16_t>(bytes, at);
        auto size = static_cast<std::size_t>(4 * f.width * f.height);
        f.rgba.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
        frames.push_back(std::move(f));
    }
    return frames;
}

// The output of each format, every frame read back: the GIF or WebP, or every PNG frame.
std::vector<RgbaFrame> read_outputs(const std::string& format, const TempDir& dir, std::size_t frames)
{
    if (format != "png")
        return read_rgba(dir.file("a." + format), dir);
    std::vector<RgbaFrame> all;
    for (std::size_t i = 1; i <= frames; ++i) {
        std::vector<RgbaFrame> one = read_rgba(dir.file("f-" + std::to_string(i) + ".png"), dir);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

std::string output_for(const std::string& format, const TempDir& dir)
{
    return format == "png" ? dir.file("f-%d.png") : dir.file("a." + format);
}

// Scaled, each pixel of vumo's frame covers `scale` columns; at 4:3 the rows are repeated
// unevenly: output row y shows the frame's row y x 200 / height, the same spacing as the
// terminal's sixel pictures, where 3 x repeats rows 4, 4, 3, 4, 3 times.
TEST_F(FliExport, ScaledPicturesRepeatEveryPixel)
{
    std::string in = dir.file("in.fli");
    write_bytes(in, film(5, 5));
    Vumo v = vumo_frames(in);
    struct Case {
        std::vector<std::string> flags;
        int scale, width, height;
    } cases[] = {
        // clang-format off
        {{"--scale", "3"}, 3, 960, 600},
        {{"--aspect", "4:3"}, 1, 320, 240},
        {{"--scale", "3", "--aspect", "4:3"}, 3, 960, 720},
        // clang-format on
    };
    for (const auto& c : cases) {
        for (const std::string format : {"gif", "webp", "png"}) {
            SCOPED_TRACE(c.flags[0] + " " + c.flags[1] + " " + format);
            std::vector<std::string> args = {in, "-o", output_for(format, dir), "--min-delay", "0"};
            args.insert(args.end(), c.flags.begin(), c.flags.end());
            auto r = fliexport(args);
            ASSERT_EQ(r.status, 0) << r.err;
            std::vector<RgbaFrame> read = read_outputs(format, dir, v.pictures.size());
            ASSERT_EQ(read.size(), v.pictures.size());
            for (std::size_t i = 0; i < read.size(); ++i) {
                ASSERT_EQ(read[i].width, c.width);
                ASSERT_EQ(read[i].height, c.height);
                std::size_t wrong = 0;
                for (int y = 0; y < c.height; ++y) {
                    int from_row = y * vumo::kHeight / c.height;
                    for (int x = 0; x < c.width; ++x) {
                        const std::uint8_t* want =
                            &v.pictures[i][3 * static_cast<std::size_t>(from_row * vumo::kWidth + x / c.scale)];
                        const std::uint8_t* got = &read[i].rgba[4 * static_cast<std::size_t>(y * c.width + x)];
                        wrong += std::memcmp(want, got, 3) != 0 || got[3] != 255;
                    }
                }
                EXPECT_EQ(wrong, 0u) << "frame " << i;
            }
        }
    }
    std::vector<int> repeats;
    for (int y = 0, run = 0; y <= 15; ++y, ++run) {
        if (y > 0 && y * vumo::kHeight / 720 != (y - 1) * vumo::kHeight / 720) {
            repeats.push_back(run);
            run = 0;
        }
    }
    EXPECT_EQ(repeats, (std::vector<int>{4, 4, 3, 4}));
}

// A key colour index is clear in every frame and every other pixel exact, in all three formats:
// the key as the background, which the moving square uncovers again frame after frame (a GIF
// frame must then clear what the one before drew), and as the square's own colour in one frame,
// so that the square vanishes and comes back; the colours change on the way (frames 6 and 9).
TEST_F(FliExport, TheKeyIndexIsClearInEveryFrame)
{
    std::string in = dir.file("in.fli");
    write_bytes(in, film(12, 5));
    Vumo v = vumo_frames(in);
    for (int key : {1, 103}) {
        for (const std::string format : {"gif", "webp", "png"}) {
            SCOPED_TRACE("key " + std::to_string(key) + ", " + format);
            auto r = fliexport(
                {in, "-o", output_for(format, dir), "--min-delay", "0", "--transparent", std::to_string(key)});
            ASSERT_EQ(r.status, 0) << r.err;
            std::vector<RgbaFrame> read = read_outputs(format, dir, v.frames.size());
            ASSERT_EQ(read.size(), v.frames.size());
            for (std::size_t i = 0; i < read.size(); ++i) {
                ASSERT_EQ(read[i].rgba.size(), 4u * vumo::kPixels);
                std::size_t wrong = 0, clear = 0;
                for (std::size_t p = 0; p < vumo::kPixels; ++p) {
                    const std::uint8_t* got = &read[i].rgba[4 * p];
                    if (v.frames[i].pixels[p] == key) {
                        wrong += got[3] != 0;
                        ++clear;
                    } else {
                        wrong += std::memcmp(got, &v.pictures[i][3 * p], 3) != 0 || got[3] != 255;
                    }
                }
                EXPECT_EQ(wrong, 0u) << "frame " << i << ", " << clear << " pixels clear";
            }
        }
    }
}

// A sprite sheet holds every frame in its cell, left to right and top to bottom, and its JSON
// says where each one is and when it starts; indexed where all frames share their colours.
TEST_F(FliExport, ASheetHoldsEveryFrameInItsCell)
{
    struct Case {
        const char* name;
        std::vector<Palette> palettes;
        std::vector<std::string> flags;
        int columns, width, height;
        bool indexed;
    } cases[] = {
        {"colours that change: RGBA", film_palettes(12), {"--sheet", "5"}, 5, 1600, 600, false},
        {"one palette: indexed, columns near square",
         std::vector<Palette>(12, testing_support::ramp_palette()),
         {"--sheet"},
         3,
         960,
         800,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = dir.file("in.fli"), out = dir.file("sheet.png");
        write_bytes(in, writer::animation(film_pictures(12), c.palettes, 5));
        Vumo v = vumo_frames(in);
        std::vector<std::string> args = {in, "-o", out};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        auto r = fliexport(args);
        ASSERT_EQ(r.status, 0) << r.err;
        Bytes png = read_bytes(out);
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[25] == 3, c.indexed) << "the PNG's colour type";
        std::vector<RgbaFrame> read = read_rgba(out, dir);
        ASSERT_EQ(read.size(), 1u);
        ASSERT_EQ(read[0].width, c.width);
        ASSERT_EQ(read[0].height, c.height);
        Bytes json = read_bytes(dir.file("sheet.json"));
        std::string text(json.begin(), json.end());
        for (std::size_t i = 0; i < v.pictures.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            int left = static_cast<int>(i) % c.columns * vumo::kWidth,
                top = static_cast<int>(i) / c.columns * vumo::kHeight;
            std::size_t wrong = 0;
            for (int y = 0; y < vumo::kHeight; ++y)
                for (int x = 0; x < vumo::kWidth; ++x) {
                    const std::uint8_t* got =
                        &read[0].rgba[4 * static_cast<std::size_t>((top + y) * c.width + left + x)];
                    wrong +=
                        std::memcmp(got, &v.pictures[i][3 * static_cast<std::size_t>(y * vumo::kWidth + x)], 3) != 0 ||
                        got[3] != 255;
                }
            EXPECT_EQ(wrong, 0u);
            std::string cell = "{\"frame\": " + std::to_string(i + 1) + ", \"x\": " + std::to_string(left) +
                               ", \"y\": " + std::to_string(top) + ", \"start_ms\": ";
            std::size_t at = text.find(cell);
            ASSERT_NE(at, std::string::npos) << text;
            double start = std::stod(text.substr(at + cell.size()));
            EXPECT_NEAR(start, static_cast<double>(i) * v.pause_ms, 0.5 + 1e-6);
        }
    }
}

// A sheet wider or taller than 16,384 pixels is refused before anything is written, with the
// numbers of columns that would fit.
TEST_F(FliExport, ASheetPastTheLargestSideIsRefused)
{
    std::string in = dir.file("in.fli");
    write_bytes(in, film(4, 5));
    auto r = fliexport({in, "-o", dir.file("sheet.png"), "--sheet", "4", "--scale", "16"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vumo-fliexport: " + dir.file("sheet.png") +
                         ": a sheet of 4 frames in 4 columns would be 20,480 x 3,200 pixels, more than 16,384 on a "
                         "side; 1 to 3 columns would fit\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.fli"}));
}

// A FLC file of `width` x `height` whose frames are all black: a few bytes for any size.
Bytes black_flc(int width, int height, int frames = 2)
{
    writer::FlcSettings settings;
    settings.size = {width, height};
    settings.forms.assign(static_cast<std::size_t>(frames) + 1, writer::PixelForm::kBlack);
    Picture black(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return writer::flc_animation(settings, std::vector<Picture>(static_cast<std::size_t>(frames), black),
                                 std::vector<Palette>(static_cast<std::size_t>(frames), testing_support::ramp_palette()));
}

// The smallest pictures convert with every option: a 4:3 height is the nearest whole row and at
// least one, so a picture one pixel wide is never scaled to nothing.
TEST_F(FliExport, TinyPicturesConvertWithEveryOption)
{
    struct Case {
        int width, height;
        std::vector<std::string> flags;
        int out_width, out_height;
    } cases[] = {
        // clang-format off
        {1, 1, {}, 1, 1},
        {1, 1, {"--aspect", "4:3"}, 1, 1},
        {1, 2, {"--aspect", "4:3"}, 1, 1},
        {2, 1, {"--aspect", "4:3"}, 2, 2},     // 1.5 rows: the nearest, upwards
        {3, 1, {"--aspect", "4:3"}, 3, 2},     // 2.25
        {5, 1, {"--aspect", "4:3"}, 5, 4},     // 3.75
        {1, 1, {"--scale", "2", "--aspect", "4:3"}, 2, 2},
        {1, 3, {"--scale", "16", "--aspect", "4:3"}, 16, 12},
        {1, 2, {"--transparent", "0", "--aspect", "4:3"}, 1, 1},
        {2, 1, {"--scale", "3", "--transparent", "0"}, 6, 3},
        // clang-format on
    };
    for (const auto& c : cases) {
        std::string in = dir.file("in.flc");
        write_bytes(in, black_flc(c.width, c.height));
        for (const std::string format : {"gif", "webp", "png"}) {
            std::string line = std::to_string(c.width) + "x" + std::to_string(c.height) + " " + format;
            for (const auto& flag : c.flags)
                line += " " + flag;
            SCOPED_TRACE(line);
            std::vector<std::string> args = {in, "-o", output_for(format, dir), "--min-delay", "0"};
            args.insert(args.end(), c.flags.begin(), c.flags.end());
            auto r = fliexport(args);
            ASSERT_EQ(r.status, 0) << r.err;
            std::vector<RgbaFrame> read = read_outputs(format, dir, format == "png" ? 2 : 1);
            ASSERT_FALSE(read.empty());
            for (const RgbaFrame& frame : read) {
                EXPECT_EQ(frame.width, c.out_width);
                EXPECT_EQ(frame.height, c.out_height);
            }
        }
        std::vector<std::string> args = {in, "-o", dir.file("sheet.png"), "--sheet"};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        auto sheet = fliexport(args);
        EXPECT_EQ(sheet.status, 0) << sheet.err;
    }
}

// A size a format cannot say (a GIF's 16-bit sides, a WebP's 14-bit ones, libpng's limit), or a
// picture of more than 2^28 pixels, is known from the header and refused before a frame is
// decoded: nothing is written, no size is wrapped, and the message gives the size and the limit.
// One step short of each limit converts.
TEST_F(FliExport, SizesAFormatCannotHoldAreRefusedFromTheHeader)
{
    struct Case {
        int width, height;
        std::vector<std::string> flags;
        std::string format;
        std::string refusal;  // empty: written
    } cases[] = {
        // clang-format off
        {4097, 3, {"--scale", "16"}, "gif", "the pictures would be 65,552 x 48 pixels, more than a GIF holds (65,535 a side)"},
        {4095, 3, {"--scale", "16"}, "gif", ""},
        {65535, 1024, {"--scale", "2"}, "gif", "the pictures would be 131,070 x 2,048 pixels, more than a GIF holds (65,535 a side)"},
        {65535, 1024, {"--aspect", "4:3"}, "gif", "the pictures would be 65,535 x 49,151 pixels, more than 268,435,456 (2^28) a picture"},
        {49152, 9, {"--aspect", "4:3"}, "webp", "the pictures would be 49,152 x 36,864 pixels, more than a WebP holds (16,383 a side)"},
        {49152, 9, {"--aspect", "4:3"}, "png", "the pictures would be 49,152 x 36,864 pixels, more than 268,435,456 (2^28) a picture"},
        {16384, 1, {}, "webp", "the pictures would be 16,384 x 1 pixels, more than a WebP holds (16,383 a side)"},
        {16383, 1, {}, "webp", ""},
        {62501, 1, {"--scale", "16"}, "png", "the pictures would be 1,000,016 x 16 pixels, more than a PNG holds (1,000,000 a side)"},
        {62500, 1, {"--scale", "16"}, "png", ""},
        {8192, 8192, {"--scale", "8"}, "png", "the pictures would be 65,536 x 65,536 pixels, more than 268,435,456 (2^28) a picture"},
        {8192, 8192, {"--scale", "8"}, "sheet", "the pictures would be 65,536 x 65,536 pixels, more than 268,435,456 (2^28) a picture"},
        // clang-format on
    };
    for (const auto& c : cases) {
        std::string line = std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.format;
        for (const auto& flag : c.flags)
            line += " " + flag;
        SCOPED_TRACE(line);
        TempDir here;
        std::string in = here.file("in.flc");
        write_bytes(in, black_flc(c.width, c.height, 1));
        std::vector<std::string> args = {in, "-o",
                                         c.format == "sheet" ? here.file("s.png") : output_for(c.format, here)};
        if (c.format == "sheet")
            args.push_back("--sheet");
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        auto r = fliexport(args);
        if (c.refusal.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vumo-fliexport: " + in + ": " + c.refusal + "\n");
        EXPECT_EQ(here.names(), (std::vector<std::string>{"in.flc"}));
    }
}

// GIFs whose tables are as narrow as the colours need, down to the 2 colours of the narrowest
// codes, and as wide as 256 distinct colours of noise, where the LZW table fills and is cleared
// over and over; flat frames, where it fills with long strings and is kept; noise changing in
// part, where unchanged pixels may be left transparent. All come back exact.
TEST_F(FliExport, GifCodesOfEveryWidthComeBackExact)
{
    Palette distinct(writer::kPaletteBytes);
    for (std::size_t i = 0; i < 256; ++i) {
        distinct[3 * i] = static_cast<std::uint8_t>(i & 63);
        distinct[3 * i + 1] = static_cast<std::uint8_t>((i >> 6) * 21);
        distinct[3 * i + 2] = 7;
    }
    struct Case {
        const char* name;
        int colours;
    } cases[] = {{"one colour", 1}, {"two colours", 2}, {"three colours", 3}, {"65 colours", 65}, {"256 colours", 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Picture> pictures;
        for (unsigned i = 0; i < 4; ++i) {
            Picture noise = testing_support::noise_picture(i, c.colours);
            // The second half of each frame stays as the first frame had it.
            if (i > 0)
                std::copy(pictures[0].begin() + vumo::kPixels / 2, pictures[0].end(),
                          noise.begin() + vumo::kPixels / 2);
            pictures.push_back(noise);
        }
        std::string in = dir.file("in.fli"), out = dir.file("a.gif");
        write_bytes(in, writer::animation(pictures, std::vector<Palette>(pictures.size(), distinct), 5));
        auto r = fliexport({in, "-o", out, "--once"});
        ASSERT_EQ(r.status, 0) << r.err;
        Vumo v = vumo_frames(in);
        // Equal frames are shown as one.
        v.pictures.erase(std::unique(v.pictures.begin(), v.pictures.end()), v.pictures.end());
        OutAnimation read = read_animation(out, dir);
        ASSERT_EQ(read.frames.size(), v.pictures.size());
        for (std::size_t i = 0; i < read.frames.size(); ++i)
            EXPECT_TRUE(read.frames[i].rgb == v.pictures[i]) << "frame " << i;
    }
}

TEST_F(FliExport, PngFramesKeepTheIndicesWithTheColoursShown)
{
    std::string in = dir.file("in.fli");
    write_bytes(in, film(12, 5));
    fs::create_directory(dir.file("frames"));
    auto r = fliexport({in, "-o", dir.file("frames/f-%03d-%%.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    Vumo v = vumo_frames(in);
    TempDir dumps;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < v.frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f-%03zu-%%.png", i + 1);
        names.push_back(name);
        SCOPED_TRACE(name);
        ASSERT_TRUE(read_back(dir.file("frames/") + name, dumps.file("dump")));
        Bytes dump = read_bytes(dumps.file("dump"));
        ASSERT_EQ(dump.size(), 4u + 768 + 64000);
        EXPECT_EQ(dump[0], 0) << "a PLTE of 256 entries";
        EXPECT_EQ(dump[1], 1);
        EXPECT_TRUE(std::equal(v.frames[i].colours.begin(), v.frames[i].colours.end(), dump.begin() + 4));
        EXPECT_TRUE(std::equal(v.frames[i].pixels.begin(), v.frames[i].pixels.end(), dump.begin() + 4 + 768));
    }
    std::vector<std::string> written;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(dir.file("frames"))) {
        written.push_back(entry.path().filename().string());
        bytes += entry.file_size();
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, names) << "frames 1 to N, no ring frame, no temporary file";
    EXPECT_EQ(reported(r, ".png, ", " bytes"), std::to_string(bytes)) << r.out;
    EXPECT_EQ(reported(r, in + ": ", "; wrote"), "12 frames, 12 pictures") << r.out;
}

// At speed 0 every frame is due at once: looping, the first stays; played once, the last.
TEST_F(FliExport, SpeedZeroLeavesOnePicture)
{
    std::string in = dir.file("in.fli");
    write_bytes(in, film(6, 0));
    Vumo v = vumo_frames(in);
    struct Case {
        std::vector<std::string> flags;
        std::size_t shows;
    } cases[] = {{{}, 0}, {{"--once"}, 5}};
    for (const auto& c : cases) {
        for (const char* name : {"a.gif", "a.webp"}) {
            SCOPED_TRACE(name);
            std::vector<std::string> args = {in, "-o", dir.file(name)};
            args.insert(args.end(), c.flags.begin(), c.flags.end());
            auto r = fliexport(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(
                r.out.find(": 6 frames, 1 picture (frames due less than 20 ms after the one before merged into the "
                           "next); wrote "),
                std::string::npos)
                << r.out;
            OutAnimation read = read_animation(dir.file(name), dir);
            ASSERT_EQ(read.frames.size(), 1u);
            EXPECT_TRUE(read.frames[0].rgb == v.pictures[c.shows]);
            EXPECT_EQ(read.frames[0].duration_ms, 0u);
        }
    }
}

TEST_F(FliExport, FailuresWriteNothingAndSayWhatTheFileSays)
{
    Bytes whole = film(6, 2);
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    Bytes bad_frame = whole;
    bad_frame[128 + 4] = 0;  // the first frame's type
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        // clang-format off
        {"file ends inside a frame", cut, "File too short"},
        {"a frame that is not one", bad_frame, "File internally damaged"},
        {"not a FLI file", Bytes(300, 7), "Not correct type of file"},
        {"no file at all", {}, "Can't find file"},
        {"no frames", writer::header(0, 1), "the file holds no frames"},
        // clang-format on
    };
    for (const auto& c : cases) {
        for (const char* out : {"a.gif", "a.webp", "f-%02d.png"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + out);
            TempDir here;
            if (std::string(c.name) != "no file at all")
                write_bytes(here.file("in.fli"), c.bytes);
            write_bytes(here.file("a.gif"), {'o', 'l', 'd'});
            auto r = fliexport({here.file("in.fli"), "-o", here.file(out)});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "vumo-fliexport: " + here.file("in.fli") + ": " + c.message + "\n");
            EXPECT_EQ(r.out, "");
            std::vector<std::string> left = {"a.gif"};
            if (std::string(c.name) != "no file at all")
                left.insert(left.begin(), "in.fli");
            std::sort(left.begin(), left.end());
            EXPECT_EQ(here.names(), left) << "something was written";
            EXPECT_EQ(read_bytes(here.file("a.gif")), (Bytes{'o', 'l', 'd'}));
        }
    }
}

// An output that replaces a file takes its place whole, with that file's permissions; a new one
// gets the permissions of any new file.
TEST_F(FliExport, ReplacesAnOutputWholeWithItsPermissions)
{
    std::string in = dir.file("in.fli");
    write_bytes(in, film(3, 2));
    write_bytes(dir.file("old.gif"), {'o', 'l', 'd'});
    fs::permissions(dir.file("old.gif"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(fliexport({in, "-o", dir.file("old.gif")}).status, 0);
    ASSERT_EQ(fliexport({in, "-o", dir.file("new.gif")}).status, 0);
    EXPECT_EQ(fs::status(dir.file("old.gif")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir.file("new.gif")).permissions()), 0666 & ~mask);
    Bytes gif = read_bytes(dir.file("old.gif"));
    ASSERT_GE(gif.size(), 6u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.fli", "new.gif", "old.gif"}));
}

// A folder that cannot be made (here under a plain file) fails the file, with nothing written.
TEST_F(FliExport, OutputThatCannotBeWrittenIsAFailure)
{
    std::string in = dir.file("in.fli");
    write_bytes(in, film(3, 2));
    for (const char* out : {"in.fli/a.gif", "in.fli/f-%d.png", "in.fli/deeper/", "in.fli/s.png"}) {
        SCOPED_TRACE(out);
        std::vector<std::string> args = {in, "-o", dir.file(out)};
        if (std::string(out) == "in.fli/s.png")
            args.push_back("--sheet");
        auto r = fliexport(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("vumo-fliexport: " + dir.file("in.fli/"), 0), 0u) << r.err;
        EXPECT_NE(r.err.find("/: Not a directory\n"), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.fli"}));
    }
}

// The folders an output is to go into are made where missing, as the user named them: a folder
// (-o DIR/), the folders of a pattern, or of a PNG pattern's frames, however deep.
TEST(FliExportOutput, MakesTheFoldersItIsToldToWriteInto)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the input walk.fli
        std::vector<std::string> made;
    } cases[] = {
        // clang-format off
        {"a folder", {"-o", "out/"}, {"out/walk.gif"}},
        {"a folder in folders", {"-o", "out/a/b/"}, {"out/a/b/walk.gif"}},
        {"a folder, as PNG frames", {"-o", "out/", "--format", "png"}, {"out/walk-0001.png", "out/walk-0002.png"}},
        {"a pattern's folders", {"-o", "out/%n/x/%n.webp"}, {"out/walk/x/walk.webp"}},
        {"a PNG pattern's folders", {"-o", "out/%n/%02d.png"}, {"out/walk/01.png", "out/walk/02.png"}},
        {"a sheet's folder", {"-o", "out/sheet.png", "--sheet"}, {"out/sheet.json", "out/sheet.png"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_bytes(dir.file("walk.fli"), film(2, 5));
        auto r = fliexport(inputs_then(dir, {"walk.fli"}, c.args));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.files_made(), c.made);
    }
}

// The output, or any PNG frame's name, that is the FLI file itself, by its own name or through
// a hard or symbolic link, is refused before anything is written.
TEST(FliExportOutput, NeverWritesOverItsInput)
{
    TempDir dir;
    std::string in = dir.file("in.fli"), named_gif = dir.file("in.gif");
    write_bytes(in, film(3, 2));
    write_bytes(named_gif, film(3, 2));
    std::string link = dir.file("link.gif"), hard = dir.file("hard.webp");
    fs::create_symlink(in, link);
    fs::create_hard_link(in, hard);
    fs::create_hard_link(in, dir.file("f-2.png"));
    fs::create_symlink(in, dir.file("g-3.png"));
    const Bytes before = read_bytes(in);
    const std::vector<std::string> names = dir.names();
    struct Case {
        const char* name;
        std::string input, output, refused;
    } cases[] = {
        // clang-format off
        {"the input's own name", named_gif, named_gif, named_gif},
        {"a symbolic link to the input", in, link, link},
        {"a hard link to the input", in, hard, hard},
        {"the input named through a link", link, hard, hard},
        {"a PNG frame's name", in, dir.file("f-%d.png"), dir.file("f-2.png")},
        {"the last PNG frame's name, a link", in, dir.file("g-%d.png"), dir.file("g-3.png")},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = fliexport({c.input, "-o", c.output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vumo-fliexport: " + c.refused + ": is the same file as the input " + c.input +
                             "; choose another output file\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_bytes(in), before);
        EXPECT_EQ(dir.names(), names) << "something was written";
    }
}

// What reaches the terminal holds no control character but the line ends: a name with one is
// shown escaped, in the shell's $'...' quoting, in every message and in the line that says
// what was written.
TEST(FliExportOutput, NamesWithControlCharactersAreShownEscaped)
{
    TempDir dir;
    std::string in = dir.file("in.fli");
    write_bytes(in, film(3, 2));
    const std::string title = "a\033]0;owned\a", clear = "b\033[2J\r";
    const std::string shown_title = "$'" + dir.file("a\\e]0;owned\\a"), shown_clear = "$'" + dir.file("b\\e[2J\\r");
    fs::create_symlink(in, dir.file(title + ".gif"));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        // clang-format off
        {"an input that is missing", {dir.file(title + ".fli"), "-o", dir.file("x.gif")}, 1, "",
         "vumo-fliexport: " + shown_title + ".fli': Can't find file\n"},
        {"the output written", {in, "-o", dir.file(clear + ".gif")}, 0,
         "vumo-fliexport: " + in + ": 3 frames, 3 pictures; wrote " + shown_clear + ".gif', ", ""},
        {"PNG frames written", {in, "-o", dir.file(clear + "%d.png")}, 0,
         "vumo-fliexport: " + in + ": 3 frames, 3 pictures; wrote " + shown_clear + "1.png' to " + shown_clear + "3.png', ", ""},
        {"an input with them, written", {dir.file(title + ".gif"), "-o", dir.file("x.gif")}, 0,
         "vumo-fliexport: " + shown_title + ".gif': 3 frames", ""},
        {"an output whose folder cannot be made", {in, "-o", dir.file(title + ".gif/x.gif")}, 1, "",
         "vumo-fliexport: " + shown_title + ".gif/': Not a directory\n"},
        {"an output that is the input", {dir.file(title + ".gif"), "-o", dir.file(title + ".gif")}, 1, "",
         "vumo-fliexport: " + shown_title + ".gif': is the same file as the input " + shown_title +
             ".gif'; choose another output file\n"},
        {"a quote and a backslash with them", {dir.file("c'\\\x9b.fli"), "-o", dir.file("x.gif")}, 1, "",
         "vumo-fliexport: $'" + dir.file("c\\'\\\\\\x9b.fli") + "': Can't find file\n"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = fliexport(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
        EXPECT_EQ(r.err, c.err);
    }
    auto usage = fliexport({in, "-o", dir.file("x.gif"), "--min-delay", "\033[2J"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err.find('\033'), std::string::npos) << usage.err;
}

// A symbolic link as the output leads to the file replaced, or, dangling, to the file made,
// through as many links as the system follows; the link itself stays. A file replaced keeps its
// owner and group, where the tool may give them (as the superuser).
TEST(FliExportOutput, ALinkLeadsToTheFileWrittenAndAnOwnerIsKept)
{
    TempDir dir;
    std::string in = dir.file("in.fli");
    write_bytes(in, film(3, 2));
    fs::create_directory(dir.file("made"));
    fs::create_symlink("made/a.gif", dir.file("dangling.gif"));
    fs::create_symlink(dir.file("second.gif"), dir.file("first.gif"));
    fs::create_symlink("made/../made/b.webp", dir.file("second.gif"));
    fs::create_symlink("missing/c.gif", dir.file("nowhere.gif"));
    fs::create_symlink("loop-b.gif", dir.file("loop-a.gif"));
    fs::create_symlink("loop-a.gif", dir.file("loop-b.gif"));
    struct Case {
        const char* name;
        std::string output, made, failure;
    } cases[] = {
        // clang-format off
        {"a dangling link", dir.file("dangling.gif"), dir.file("made/a.gif"), ""},
        {"a link to a dangling link", dir.file("first.gif"), dir.file("made/b.webp"), ""},
        {"a link into no folder", dir.file("nowhere.gif"), "", "No such file or directory"},
        {"a loop of links", dir.file("loop-a.gif"), "", "Too many levels of symbolic links"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> names = dir.names();
        auto r = fliexport({in, "-o", c.output});
        EXPECT_TRUE(fs::is_symlink(c.output));
        if (!c.failure.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "vumo-fliexport: " + c.output + ": " + c.failure + "\n");
            EXPECT_EQ(dir.names(), names);
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        Bytes made = read_bytes(c.made);
        ASSERT_GE(made.size(), 12u);
        EXPECT_TRUE(std::string(made.begin(), made.begin() + 6) == "GIF89a" ||
                    std::string(made.begin() + 8, made.begin() + 12) == "WEBP");
        mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(static_cast<mode_t>(fs::status(c.made).permissions()), 0666 & ~mask);
    }
    EXPECT_EQ(fs::directory_iterator(dir.file("made")) != fs::directory_iterator(), true);
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file to another user";
    std::string other = dir.file("other.gif");
    write_bytes(other, {'o', 'l', 'd'});
    ASSERT_EQ(chown(other.c_str(), 4321, 8765), 0);
    ASSERT_EQ(fliexport({in, "-o", other}).status, 0);
    struct stat status = {};
    ASSERT_EQ(stat(other.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    EXPECT_NE(read_bytes(other), (Bytes{'o', 'l', 'd'}));
}

// A write that fails, past a file-size limit (SIGXFSZ is ignored, so the tool ends itself) or
// on a full device, is reported with the system's reason and leaves an old output as it was.
TEST(FliExportOutput, AFailedWriteLeavesNothingBehind)
{
    TempDir dir;
    std::string in = dir.file("in.fli");
    write_bytes(in, film(3, 2));
    write_bytes(dir.file("a.gif"), {'o', 'l', 'd'});
    fs::create_symlink("/dev/full", dir.file("full.gif"));
    const std::vector<std::string> names = dir.names();
    struct Case {
        const char* name;
        std::string output, failed, reason;
        bool limited;
    } cases[] = {
        // clang-format off
        {"GIF", dir.file("a.gif"), dir.file("a.gif"), "File too large", true},
        {"WebP", dir.file("a.webp"), dir.file("a.webp"), "File too large", true},
        {"PNG frames", dir.file("f-%d.png"), dir.file("f-1.png"), "File too large", true},
        {"a full device through a link", dir.file("full.gif"), dir.file("full.gif"), "No space left on device", false},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {VUMO_FLIEXPORT, in, "-o", c.output};
        if (c.limited && testing_support::kThreadSanitizer)
            continue;
        if (c.limited)
            argv.insert(argv.begin(), {"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" \"$@\""});
        auto r = testing_support::run_process(argv, {});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vumo-fliexport: " + c.failed + ": " + c.reason + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir.names(), names) << "a temporary file or a half-written output was left";
        EXPECT_EQ(read_bytes(dir.file("a.gif")), (Bytes{'o', 'l', 'd'}));
    }
}

// Signals whose default action ends the process, as the tests send them.
const int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGPIPE, SIGPROF, SIGVTALRM, SIGABRT, SIGSEGV, SIGBUS};

// Starts vumo-fliexport with the ending signals as a fresh process has them, but `ignored`
// ignored, with no core dump, and its output to /dev/null.
pid_t start_fliexport(const std::vector<std::string>& args, int ignored)
{
    std::vector<int> defaulted(std::begin(kEndingSignals), std::end(kEndingSignals));
    defaulted.push_back(SIGRTMIN + 1);
    std::vector<std::string> argv = {VUMO_FLIEXPORT};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string trap = ignored != 0 ? "trap '' " + std::to_string(ignored) + "; " : "";
    return testing_support::start_in_background(argv, defaulted, trap);
}

// A signal that ends an export, whichever it is, removes every PNG frame written so far; one the
// tool was started with ignored stays ignored. The third frame's name is a pipe that the test reads only when it
// chooses, so the export waits there, with two frames written, for as long as the test likes:
// nothing depends on timing.
TEST(FliExportOutput, AnEndingSignalLeavesNoFrameBehind)
{
    TempDir dir;
    std::string in = dir.file("in.fli");
    std::vector<Picture> pictures;
    for (unsigned i = 0; i < 5; ++i)
        pictures.push_back(testing_support::noise_picture(i, 256));  // each PNG larger than the pipe holds
    write_bytes(in, writer::animation(pictures, std::vector<Palette>(5, testing_support::ramp_palette()), 2));
    std::string frames = dir.file("frames"), pipe = dir.file("frames/3.png");
    struct Case {
        const char* name;
        int signal;
        bool ignored;
        std::vector<std::string> left;
    } cases[] = {
        // clang-format off
        {"SIGINT", SIGINT, false, {"3.png"}},
        {"SIGTERM", SIGTERM, false, {"3.png"}},
        {"SIGHUP", SIGHUP, false, {"3.png"}},
        {"SIGQUIT", SIGQUIT, false, {"3.png"}},
        {"SIGUSR1", SIGUSR1, false, {"3.png"}},
        {"SIGUSR2", SIGUSR2, false, {"3.png"}},
        {"SIGALRM", SIGALRM, false, {"3.png"}},
        {"SIGPIPE", SIGPIPE, false, {"3.png"}},
        {"SIGPROF", SIGPROF, false, {"3.png"}},
        {"SIGVTALRM", SIGVTALRM, false, {"3.png"}},
        {"SIGABRT", SIGABRT, false, {"3.png"}},
        {"a real-time signal", SIGRTMIN + 1, false, {"3.png"}},
        {"SIGSEGV sent by another process", SIGSEGV, false, {"3.png"}},
        {"SIGTERM, ignored", SIGTERM, true, {"1.png", "2.png", "3.png", "4.png", "5.png"}},
        {"SIGUSR1, ignored", SIGUSR1, true, {"1.png", "2.png", "3.png", "4.png", "5.png"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.signal == SIGSEGV && testing_support::kSanitizerTakesFaults)
            continue;
        fs::remove_all(frames);
        fs::create_directory(frames);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        fcntl(reader, F_SETPIPE_SZ, 4096);
        pid_t pid = start_fliexport({in, "-o", frames + "/%d.png"}, c.ignored ? c.signal : 0);
        ASSERT_GT(pid, 0);
        // Bytes in the pipe: frames 1 and 2 are written and frame 3 is under way.
        pollfd poll_reader = {reader, POLLIN, 0};
        int wstatus = 0;
        bool ended = false;
        while (!ended && poll(&poll_reader, 1, 100) == 0)
            ended = waitpid(pid, &wstatus, WNOHANG) == pid;
        ASSERT_FALSE(ended) << "the export ended before it reached the pipe";
        ASSERT_TRUE(poll_reader.revents & POLLIN);
        ASSERT_EQ(kill(pid, c.signal), 0);
        if (c.ignored) {
            fcntl(reader, F_SETFL, 0);
            char buffer[4096];
            while (read(reader, buffer, sizeof buffer) > 0) {
            }
        }
        close(reader);
        ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
        } else {
            EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == c.signal)
                << "the signal ends the export as it would have";
        }
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(frames))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
}

// A signal in the middle of a long PNG export, taken on one thread while others go on making
// frames, single or in a batch: once the handler has begun, no thread makes another temporary,
// so nothing is left at all. Sent at many moments, since a temporary made in between the
// handler's sweep and the end of the process shows only now and then.
TEST(FliExportOutput, ASignalDuringAThreadedPngExportLeavesNoTemporary)
{
    TempDir dir;
    Bytes long_film = black_flc(16, 8, 4000);
    for (const char* name : {"a.flc", "b.flc", "c.flc"})
        write_bytes(dir.file(name), long_film);
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"one file", {dir.file("a.flc"), "-o", dir.file("frames/%d.png")}},
        {"a batch",
         {dir.file("a.flc"), dir.file("b.flc"), dir.file("c.flc"), "-o", dir.file("frames/%n-%d.png"), "-j", "3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(round);
            fs::remove_all(dir.file("frames"));
            fs::create_directory(dir.file("frames"));
            pid_t pid = start_fliexport(c.args, 0);
            ASSERT_GT(pid, 0);
            // Under way: a temporary frame is there.
            int wstatus = 0;
            bool ended = false;
            while (!ended && fs::is_empty(dir.file("frames"))) {
                usleep(1000);
                ended = waitpid(pid, &wstatus, WNOHANG) == pid;
            }
            ASSERT_FALSE(ended) << "the export ended before it made a frame";
            usleep(static_cast<useconds_t>(2000 * round));
            ASSERT_EQ(kill(pid, SIGTERM), 0);
            ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
            if (WIFEXITED(wstatus))
                continue;  // done before the signal came: nothing to look for
            EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGTERM) << wstatus;
            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(dir.file("frames")))
                left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{});
        }
    }
}

// ---- Memory -------------------------------------------------------------------------------------

// The most that vumo-fliexport's peak resident size may be for a conversion that holds no
// picture: the constant of the memory formula in docs/limits.md.
constexpr long kConstantKiB = 64 * 1024;

// Runs vumo-fliexport on `args`, with its output streams thrown away, and gives its peak resident
// size in KiB (the kernel's count for the child: no sampling, nothing that a busy machine moves).
long peak_kib_of_fliexport(const std::vector<std::string>& args, int* status)
{
    std::vector<std::string> argv = {VUMO_FLIEXPORT};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = testing_support::start_in_background(argv);
    rusage usage{};
    if (pid < 0 || wait4(pid, status, 0, &usage) != pid)
        return -1;
    return usage.ru_maxrss;
}

// Runs `make` in a child process of its own. A child's peak resident size starts from its
// parent's (exec keeps the high-water mark of the memory it leaves), so the large pictures that
// the writer needs to make a fixture must never be in the test's own process.
template <class Make>
void in_a_child(Make make)
{
    pid_t pid = fork();
    if (pid == 0) {
        make();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The hostile files that took the machine's memory, refused now before any picture is held:
// each conversion's peak stays within the formula's constant. A FIFO's frame that claims 4 GiB
// and goes on for 512 MiB is damage at its header. (Skipped under a sanitizer, whose own memory
// counts in the resident size.)
TEST(FliExportMemory, HostileFilesStayWithinTheFormula)
{
    if (testing_support::kSanitizerHoldsMemory)
        GTEST_SKIP() << "a sanitizer's shadow memory counts in the resident size";
    TempDir dir;
    struct Case {
        int width, height;
        std::vector<std::string> flags;
        const char* output;
    } cases[] = {
        // clang-format off
        {1, 1, {"--aspect", "4:3"}, "o.gif"},
        {49152, 9, {"--aspect", "4:3"}, "o.gif"},
        {65535, 1024, {"--aspect", "4:3"}, "o.gif"},
        {8192, 8192, {"--scale", "8"}, "o.webp"},
        {8192, 8192, {"--scale", "8"}, "f-%d.png"},
        {4097, 3, {"--scale", "16"}, "o.gif"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.flags[0] + " " + c.output);
        std::string in = dir.file("in.flc");
        in_a_child([&] { write_bytes(in, black_flc(c.width, c.height, 1)); });
        std::vector<std::string> args = {in, "-o", dir.file(c.output)};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        int status = 0;
        long peak = peak_kib_of_fliexport(args, &status);
        EXPECT_GT(peak, 0);
        EXPECT_LE(peak, kConstantKiB);
    }

    // Frame 1 of a small file whole, then a frame header that claims 2^32 - 1 bytes, and zeros.
    Bytes good = black_flc(4, 3, 2);
    std::size_t frame2 = 128;
    for (std::size_t i = 0; i < 4; ++i)
        frame2 += std::size_t{good[128 + i]} << (8 * i);
    Bytes head(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(frame2 + 16));
    std::fill_n(head.begin() + static_cast<std::ptrdiff_t>(frame2), 4, 0xFF);
    std::string fifo = dir.file("pipe.flc");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread feeder([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        bool going = write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
        std::vector<std::uint8_t> zeros(1 << 20, 0);
        for (int mib = 0; going && mib < 512; ++mib)
            going = write(fd, zeros.data(), zeros.size()) == static_cast<ssize_t>(zeros.size());
        close(fd);
    });
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);  // the converter stops reading: the feeder's write fails
    int status = 0;
    long peak = peak_kib_of_fliexport({fifo, "-o", dir.file("p.gif")}, &status);
    feeder.join();
    sigaction(SIGPIPE, &before, nullptr);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_GT(peak, 0);
    EXPECT_LE(peak, kConstantKiB);
}

// ---- Many files ---------------------------------------------------------------------------------

// The i-th file of a folder: most are good FLI files, of several lengths and speeds, some with a
// frame equal to the one before; every tenth is a FLC file, of 8-bit colours and a pause in
// milliseconds; every tenth is a FLI file damaged in one of the ways a file can be, and every
// twentieth a FLC file cut short.
struct FolderFile {
    Bytes bytes;
    const char* message = nullptr;  // the failure's, for a damaged FLI file
    bool damaged = false;
    bool flc = false;
};

Bytes flc_film(int frames, std::uint32_t speed_ms)
{
    writer::FlcSettings settings;
    settings.size = {vumo::kWidth, vumo::kHeight};
    settings.speed_ms = speed_ms;
    std::vector<Palette> palettes;
    for (Palette palette : film_palettes(frames)) {
        for (auto& component : palette)
            component = static_cast<std::uint8_t>(component << 2 | 3);
        palettes.push_back(palette);
    }
    return writer::flc_animation(settings, film_pictures(frames), palettes);
}

FolderFile folder_file(int i)
{
    if (i % 10 == 6) {
        Bytes flc = flc_film(2 + i % 5, static_cast<std::uint32_t>(25 + 10 * (i % 4)));
        if (i % 20 == 16)
            return {Bytes(flc.begin(), flc.begin() + static_cast<std::ptrdiff_t>(flc.size() * 2 / 3)), nullptr, true,
                    true};
        return {flc, nullptr, false, true};
    }
    Bytes whole = film(2 + i % 7, static_cast<std::uint16_t>(1 + i % 5));
    if (i % 10 == 3) {
        switch (i / 10 % 4) {
        case 0:
            return {Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)),
                    "File too short", true};
        case 1: whole[128 + 4] = 0; return {whole, "File internally damaged", true};
        case 2: return {Bytes(300, 7), "Not correct type of file", true};
        default: return {writer::header(0, 1), "the file holds no frames", true};
        }
    }
    if (i % 4 == 1) {
        std::vector<Picture> pictures = film_pictures(4);
        pictures[2] = pictures[1];
        std::vector<Palette> palettes(4, testing_support::ramp_palette());
        return {writer::animation(pictures, palettes, 3)};
    }
    return {whole};
}

// The message the decoding API gives for a damaged file: the player's.
std::string failure_of(const std::string& path)
{
    vumo::Animation animation(path);
    while (animation.next() != nullptr) {
    }
    return animation.status().message;
}

// A folder of 200 files, FLI and FLC, in one command: every good one converted exactly (read back
// and compared with vumo's frames), one line each in the order given whatever the number of
// jobs, every damaged one reported with the player's message and nothing written for it,
// status 1 and the count of failures.
TEST_F(FliExport, AFolderOfGoodAndDamagedFilesInOneCommand)
{
    constexpr int kFiles = 200;
    fs::create_directory(dir.file("in"));
    fs::create_directory(dir.file("out"));
    std::vector<std::string> args;
    std::vector<FolderFile> files;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", i);
        files.push_back(folder_file(i));
        std::string path = dir.file("in/") + name + (files.back().flc ? ".flc" : ".fli");
        write_bytes(path, files.back().bytes);
        args.push_back(path);
    }
    args.insert(args.end(), {"-o", dir.file("out/"), "-j", "4"});
    auto r = fliexport(args);
    EXPECT_EQ(r.status, 1);
    std::string lines, errors, reading, written_names;
    std::vector<std::string> dumps, outputs, expected_names;
    int failed = 0;
    for (int i = 0; i < kFiles; ++i) {
        const std::string& in = args[static_cast<std::size_t>(i)];
        std::string out = dir.file("out/") + in.substr(in.size() - 7, 3) + ".gif";
        const FolderFile& file = files[static_cast<std::size_t>(i)];
        if (file.damaged) {
            std::string message = file.message != nullptr ? file.message : failure_of(in);
            EXPECT_FALSE(message.empty()) << in;
            errors += "vumo-fliexport: " + in + ": " + message + "\n";
            ++failed;
            continue;
        }
        outputs.push_back(out);
        expected_names.push_back(fs::path(out).filename().string());
    }
    errors += "vumo-fliexport: " + std::to_string(failed) + " of 200 files failed\n";
    EXPECT_EQ(r.err, errors);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir.file("out")))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected_names) << "an output for a damaged file, or a temporary file";

    // One reader for all the outputs, then each compared with vumo's frames.
    std::vector<std::string> reader = {VUMO_PYTHON, VUMO_READ_ANIMATION};
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        dumps.push_back(dir.file("dump-" + std::to_string(k)));
        reader.insert(reader.end(), {outputs[k], dumps.back()});
    }
    auto read = testing_support::run_process(reader, {});
    ASSERT_EQ(read.status, 0) << read.err;
    std::size_t at = 0, k = 0;
    for (int i = 0; i < kFiles; ++i) {
        if (files[static_cast<std::size_t>(i)].damaged)
            continue;
        const std::string& in = args[static_cast<std::size_t>(i)];
        SCOPED_TRACE(in);
        std::size_t end = r.out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a line is missing";
        std::string line = r.out.substr(at, end - at);
        at = end + 1;
        ASSERT_EQ(line.rfind("vumo-fliexport: " + in + ": ", 0), 0u) << line << ": not in the order given";
        Vumo v = vumo_frames(in);
        OutAnimation back = read_animation_dump(dumps[k]);
        expect_follows_vumo(back, v, {10, 20, true});
        std::string counts = std::to_string(v.frames.size()) + " frames, " + std::to_string(back.frames.size()) +
                             (back.frames.size() == 1 ? " picture" : " pictures");
        EXPECT_NE(line.find(counts), std::string::npos) << line;
        EXPECT_EQ(line.find("(equal frames shown as one)") != std::string::npos, i % 4 == 1) << line;
        EXPECT_NE(line.find("; wrote " + outputs[k] + ", " + std::to_string(fs::file_size(outputs[k])) + " bytes"),
                  std::string::npos)
            << line;
        ++k;
    }
    EXPECT_EQ(at, r.out.size()) << "lines beyond one a file";
}

// Outputs named after their inputs: beside them without -o, in a folder, or by a pattern with %n;
// the format from the name, or --format where the name does not give it.
TEST(FliExportBatch, OutputsAreNamedAfterTheirInputs)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the inputs a/walk.fli and b/100%.run.fli
        std::vector<std::string> made;
    } cases[] = {
        // clang-format off
        {"beside each input", {}, {"a/walk.gif", "b/100%.run.gif"}},
        {"beside each input, as WebP", {"--format", "webp"}, {"a/walk.webp", "b/100%.run.webp"}},
        {"in a folder", {"-o", "out/"}, {"out/walk.gif", "out/100%.run.gif"}},
        {"in a folder named without its slash, as PNG", {"-o", "out", "--format", "png", "-j", "2"},
         {"out/walk-0001.png", "out/walk-0002.png", "out/100%.run-0001.png", "out/100%.run-0002.png"}},
        {"a pattern", {"-o", "out/%n-%%.webp"}, {"out/walk-%.webp", "out/100%.run-%.webp"}},
        {"a PNG pattern", {"-o", "out/%n/%d.png"}, {"out/walk/1.png", "out/walk/2.png", "out/100%.run/1.png", "out/100%.run/2.png"}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* folder : {"a", "b", "out", "out/walk", "out/100%.run"})
            fs::create_directory(dir.file(folder));
        write_bytes(dir.file("a/walk.fli"), film(2, 5));
        write_bytes(dir.file("b/100%.run.fli"), film(2, 5));
        auto r = fliexport(inputs_then(dir, {"a/walk.fli", "b/100%.run.fli"}, c.args));
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> expected = c.made;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.files_made(), expected);
    }
}

// With standard error a terminal, a bar there tells how far the batch has come; each redraw
// goes back to the line's start, and at the end it is erased, leaving only the lines.
TEST(FliExportBatch, ABarOnATerminalIsGoneAtTheEnd)
{
    TempDir dir;
    write_bytes(dir.file("a.fli"), film(6, 2));
    write_bytes(dir.file("b.fli"), Bytes(300, 7));
    write_bytes(dir.file("c.fli"), film(4, 2));
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    std::string screen = ptsname(terminal);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 24;
    ioctl(terminal, TIOCSWINSZ, &size);
    // Held open here too, so that the terminal outlives the tool and is read to its end.
    int held = open(screen.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    std::string out = dir.file("out.txt");
    std::vector<std::string> words = {VUMO_FLIEXPORT, dir.file("a.fli"), dir.file("b.fli"), dir.file("c.fli")};
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, screen.c_str(), O_RDWR | O_NOCTTY, 0);
    pid_t pid = -1;
    char* no_environment[] = {nullptr};
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), no_environment), 0);
    posix_spawn_file_actions_destroy(&actions);
    std::string shown;
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    auto drain = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(terminal, buffer, sizeof buffer)) > 0)
            shown.append(buffer, static_cast<std::size_t>(n));
    };
    int wstatus = 0;
    for (;;) {
        pollfd wait_for = {terminal, POLLIN, 0};
        poll(&wait_for, 1, 50);
        drain();
        if (waitpid(pid, &wstatus, WNOHANG) == pid)
            break;
    }
    drain();
    close(held);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 1) << wstatus;
    EXPECT_EQ(shown.rfind("\rvumo-fliexport: [", 0), 0u) << shown;
    EXPECT_NE(shown.find(" of 3 files, "), std::string::npos) << shown;
    std::size_t last_drawn = shown.rfind("\rvumo-fliexport: [");
    ASSERT_NE(last_drawn, std::string::npos);
    EXPECT_NE(shown.find("\r\033[K", last_drawn + 1), std::string::npos) << "the bar is erased at the end";
    // What stays once every drawing of the bar is taken away: the failure and the count.
    std::string left;
    for (std::size_t i = 0; i < shown.size();) {
        if (shown.compare(i, 18, "\rvumo-fliexport: [") == 0 || shown.compare(i, 4, "\r\033[K") == 0) {
            i = shown.find("\033[K", i) + 3;
            continue;
        }
        left += shown[i++];
    }
    EXPECT_EQ(left, "vumo-fliexport: " + dir.file("b.fli") +
                        ": Not correct type of file\r\nvumo-fliexport: 1 of 3 files failed\r\n");
    Bytes printed = read_bytes(out);
    std::string lines(printed.begin(), printed.end());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
}

// A signal in the middle of a batch leaves the files converted before it whole and nothing of
// the file under way: its PNG frames written so far are removed. The second file's third frame
// is a pipe, so the batch waits there for as long as the test likes.
TEST(FliExportBatch, AnEndingSignalLeavesTheFilesDoneWholeAndNothingOfTheRest)
{
    TempDir dir;
    std::vector<Picture> pictures;
    for (unsigned i = 0; i < 4; ++i)
        pictures.push_back(testing_support::noise_picture(i, 256));  // each PNG larger than the pipe holds
    Bytes noise = writer::animation(pictures, std::vector<Palette>(4, testing_support::ramp_palette()), 2);
    write_bytes(dir.file("first.fli"), noise);
    write_bytes(dir.file("second.fli"), noise);
    std::string frames = dir.file("frames"), pipe = frames + "/second-3.png";
    fs::create_directory(frames);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    pid_t pid =
        start_fliexport({dir.file("first.fli"), dir.file("second.fli"), "-o", frames + "/%n-%d.png", "-j", "1"}, 0);
    ASSERT_GT(pid, 0);
    pollfd poll_reader = {reader, POLLIN, 0};
    int wstatus = 0;
    bool ended = false;
    while (!ended && poll(&poll_reader, 1, 100) == 0)
        ended = waitpid(pid, &wstatus, WNOHANG) == pid;
    ASSERT_FALSE(ended) << "the batch ended before it reached the pipe";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    close(reader);
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGTERM) << wstatus;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(frames))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"first-1.png", "first-2.png", "first-3.png", "first-4.png", "second-3.png"}));
}

TEST(FliExportUsage, WrongCommandLinesGiveTheUsageAndStatus2)
{
    const std::vector<std::string> cases[] = {
        // clang-format off
        {},
        {"a.fli", "b.fli", "-o", "x.gif"},
        {"a.fli", "a.fli"},
        {"a.fli", "b/../a.fli", "-o", "out/"},
        {"a/x.fli", "b/x.fli", "-o", "out/%n.webp"},
        {"a/x.fli", "b/x.fli", "-o", "out/%n-%d.png"},
        {"a.fli", "-o", "x.gif", "--format", "webp"},
        {"a.fli", "--format", "bmp"},
        {"a.fli", "-j", "0"},
        {"a.fli", "-j", "many"},
        {"a.fli", "-o", ""},
        {"a.fli", "-o"},
        {"a.fli", "-o", "x.mp4"},
        {"a.fli", "-o", "frames.png"},
        {"a.fli", "-o", "f-%s.png"},
        {"a.fli", "-o", "f-%d-%d.png"},
        {"a.fli", "-o", "f-%-4d.png"},
        {"a.fli", "-o", "f-%4.2d.png"},
        {"a.fli", "-o", "f-%ld.png"},
        {"a.fli", "-o", "f-%999d.png"},
        {"a.fli", "-o", "x.gif", "--min-delay", "-1"},
        {"a.fli", "-o", "x.gif", "--min-delay", "20ms"},
        {"a.fli", "-o", "x.gif", "--loud"},
        {"a.fli", "--scale", "0"},
        {"a.fli", "--scale", "17"},
        {"a.fli", "--scale", "2x"},
        {"a.fli", "--aspect", "16:9"},
        {"a.fli", "--transparent", "256"},
        {"a.fli", "--transparent"},
        {"a.fli", "-o", "x.gif", "--sheet"},
        {"a.fli", "-o", "x.png", "--sheet", "0"},
        // clang-format on
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        auto r = fliexport(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Usage: vumo-fliexport FILE.fli... [-o OUT]"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    auto help = fliexport({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--min-delay MS"), std::string::npos);
    auto version = fliexport({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "vumo-fliexport " VUMO_VERSION "\n");
}

}  // namespace
