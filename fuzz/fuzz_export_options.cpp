// vumo-fliexport's options on FLC headers of every size class: a few leading bytes pick the
// format (GIF, WebP, PNG frames, a sheet), the scale, 4:3, a key colour, the sheet's columns and
// the picture's width and height from sizes at and around every limit (one pixel, 4:3 rows that
// round to nothing, the formats' largest sides, 2^28 pixels), and the rest is the file after its
// header. Each conversion either fails with a line that says why, and is refused from the header
// whenever its pictures would be larger than the format holds, or writes pictures of exactly the
// size planned: never a wrapped size, a crash or an exception.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/fliexport/convertfile.h"
#include "tools/fliexport/outputplan.h"
#include "tools/fliexport/outputsize.h"
#include "tools/fliexport/progressline.h"

namespace {

namespace fs = std::filesystem;
using fliexport::Format;

// The sides the header is given: the smallest, those whose 4:3 height rounds, and those at and
// beside every format's limit, alone or scaled.
constexpr int kSides[] = {1, 2, 3, 4, 5, 7, 16, 37, 255, 320, 1023, 4095, 4096, 4097, 16383, 16384, 49152, 62500, 62501, 65535};
constexpr std::size_t kOptionBytes = 7;
// Pictures this large are valid but slow to decode and write: the fuzzer spends its time better
// on the sizes around the limits, which are refused before anything is decoded.
constexpr std::int64_t kLargestFuzzedPixels = std::int64_t{1} << 22;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check broken: %s\n", what);
        std::abort();
    }
}

const fs::path& folder()
{
    static const fs::path path = [] {
        fs::path made = fs::temp_directory_path() / ("vumo-fuzz_export_options-" + std::to_string(getpid()));
        fs::create_directories(made);
        return made;
    }();
    static const bool removed_at_exit = std::atexit([] {
        std::error_code ignored;
        fs::remove_all(folder(), ignored);
    }) == 0;
    static_cast<void>(removed_at_exit);
    return path;
}

std::vector<std::uint8_t> read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int64_t le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::int64_t le24(const std::vector<std::uint8_t>& b, std::size_t at) { return le16(b, at) | std::int64_t{b[at + 2]} << 16; }
std::int64_t be32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::int64_t{b[at]} << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// The size that a written file's own header gives: a GIF's screen, a WebP's canvas (VP8X, or a
// lossless picture's own sides), a PNG's IHDR.
fliexport::OutputSize written_size(Format format, const fs::path& path)
{
    std::vector<std::uint8_t> b = read_all(path);
    switch (format) {
    case Format::kGif: check(b.size() >= 10, "a GIF without its screen"); return {le16(b, 6), le16(b, 8)};
    case Format::kWebp: {
        check(b.size() >= 30 && b[12] == 'V' && b[13] == 'P' && b[14] == '8', "a WebP without its picture");
        if (b[15] == 'X')
            return {le24(b, 24) + 1, le24(b, 27) + 1};
        // One picture alone is a plain lossless WebP: its sides are 14 bits each after the signature.
        check(b[15] == 'L' && b[20] == 0x2F, "a WebP neither extended nor lossless");
        std::int64_t sides = le24(b, 21) | std::int64_t{b[24]} << 24;
        return {(sides & 0x3FFF) + 1, (sides >> 14 & 0x3FFF) + 1};
    }
    case Format::kPngFrames:
    case Format::kSheet: break;
    }
    check(b.size() >= 24, "a PNG without its header");
    return {be32(b, 16), be32(b, 20)};
}

std::vector<std::uint8_t> flc_file(int width, int height, int frames, const std::uint8_t* rest, std::size_t size)
{
    std::vector<std::uint8_t> file(128, 0);
    auto put16 = [&](std::size_t at, int v) {
        file[at] = static_cast<std::uint8_t>(v);
        file[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    std::size_t whole = 128 + size;
    put16(0, static_cast<int>(whole & 0xFFFF));
    put16(2, static_cast<int>(whole >> 16 & 0xFFFF));
    put16(4, 0xAF12);
    put16(6, frames);
    put16(8, width);
    put16(10, height);
    put16(12, 8);
    put16(16, 40);
    file.insert(file.end(), rest, rest + size);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kOptionBytes)
        return 0;
    const auto format = static_cast<Format>(data[0] & 3);
    fliexport::Options options;
    options.four_by_three = (data[0] & 4) != 0;
    if ((data[0] & 8) != 0)
        options.transparent = data[4];
    options.once = (data[0] & 16) != 0;
    options.scale = 1 + (data[1] & 15);
    const int width = kSides[data[2] % std::size(kSides)];
    const int height = kSides[data[3] % std::size(kSides)];
    if (format == Format::kSheet) {
        options.sheet = true;
        if (data[5] != 0)
            options.sheet_columns = data[5];
    }
    const int frames = 1 + data[6] % 4;
    const fliexport::Scaling scaling{options.scale, options.four_by_three};
    const fliexport::OutputSize planned = fliexport::output_size(width, height, scaling);
    const bool refused = !fliexport::size_refusal(format, planned).empty();
    if (std::int64_t{width} * height > kLargestFuzzedPixels ||
        (!refused && planned.pixels() * (format == Format::kSheet ? frames : 1) > kLargestFuzzedPixels))
        return 0;

    const fs::path input = folder() / "in.flc";
    {
        std::vector<std::uint8_t> file = flc_file(width, height, frames, data + kOptionBytes, size - kOptionBytes);
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    const char* names[] = {"out.gif", "out.webp", "f-%d.png", "sheet.png"};
    options.inputs = {input.string()};
    options.output = (folder() / names[static_cast<int>(format)]).string();
    std::vector<fliexport::Conversion> conversions = fliexport::plan_conversions(options);
    const toolsupport::InputFiles inputs(options.inputs);
    fliexport::ProgressLine progress(1, false);
    fliexport::Converted converted = fliexport::convert_file(conversions[0], options, inputs, progress, 0);

    check(!converted.line.empty(), "a conversion that says nothing");
    if (refused)
        check(!converted.ok && converted.line.find("the pictures would be") != std::string::npos,
              "a size the format cannot hold, not refused from the header");
    if (converted.ok && format != Format::kSheet) {
        fs::path written = format == Format::kPngFrames ? folder() / "f-1.png" : fs::path(options.output);
        fliexport::OutputSize got = written_size(format, written);
        check(got.width == planned.width && got.height == planned.height, "a picture not of the size planned");
    }
    for (const auto& entry : fs::directory_iterator(folder()))
        fs::remove(entry.path());
    return 0;
}
