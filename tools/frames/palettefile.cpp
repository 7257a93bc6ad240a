/*
 * Turns a palette file of several formats into 768 bytes of 8-bit components and a colour count.
 * The file is read whole, then its format is chosen by its opening bytes, next by the .act ending,
 * and last by its size as raw bytes. The two text formats are parsed line by line and gathered in
 * a Builder, which checks each colour; the binary ones are checked for size and cut to their count
 * by table(). Whatever does not fit is thrown as an InputError with the path and, for text, the
 * line.
 */
#include "tools/frames/palettefile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "format/colour.h"
#include "tools/frames/inputerror.h"
#include "tools/frames/pngframe.h"
#include "tools/frames/readfile.h"

namespace frames {

namespace {

constexpr std::size_t kMostBytes = 1 << 20;  // no palette file is near as large

bool starts_with(const writer::Bytes& bytes, const std::string& text)
{
    return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin());
}

bool ends_with_act(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    // Lower case makes GAME.ACT match as well; the parameter is unsigned because tolower is
    // undefined for negative characters.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".act";
}

// Gathers the colours of a text palette in file order. The palette starts as zeros, so entries
// never added stay black. It holds `path` by reference, so the string must outlive it.
struct Builder {
    const std::string& path;
    FixedPalette result{writer::Palette(writer::kPaletteBytes, 0), 0};

    void add(int line, int r, int g, int b)
    {
        // Tested before anything is stored: a 257th colour would be written past the end of the
        // 768 bytes.
        if (result.colours == writer::kColours)
            throw InputError(path, "line " + std::to_string(line) + ": more than 256 colours");
        // The range is tested on the ints, since the casts below would wrap 256 to 0 unnoticed.
        for (int v : {r, g, b})
            if (v < 0 || v > 255)
                throw InputError(path, "line " + std::to_string(line) + ": a component is 0 to 255");
        // The offset comes from the count before it grows: the third colour finds 2 there, goes to
        // bytes 6 to 8 and leaves the count at 3.
        auto at = static_cast<std::size_t>(3 * result.colours++);
        result.palette[at] = static_cast<std::uint8_t>(r);
        result.palette[at + 1] = static_cast<std::uint8_t>(g);
        result.palette[at + 2] = static_cast<std::uint8_t>(b);
    }
};

// Three whole numbers at the start of a line, or nothing.
bool three_numbers(const std::string& line, int& r, int& g, int& b)
{
    std::istringstream in(line);
    // What follows the third number, such as a colour's name, is not looked at. A number too large
    // for an int fails like a missing one.
    return static_cast<bool>(in >> r >> g >> b);
}

FixedPalette gimp_palette(const std::string& path, const writer::Bytes& bytes)
{
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    std::getline(in, line);  // "GIMP Palette"
    Builder builder{path};
    // Skipped lines are counted too, so the number in a message is the line's place in the file.
    for (int number = 2; std::getline(in, line); ++number) {
        // The carriage return counts as blank, so an empty line ending in CR LF is skipped and not
        // taken for a bad colour.
        std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#' || line.compare(start, 5, "Name:") == 0 ||
            line.compare(start, 8, "Columns:") == 0)
            continue;
        int r = 0, g = 0, b = 0;
        if (!three_numbers(line, r, g, b))
            throw InputError(path, "line " + std::to_string(number) + ": not a colour (R G B name)");
        builder.add(number, r, g, b);
    }
    if (builder.result.colours == 0)
        throw InputError(path, "a GIMP palette without colours");
    return builder.result;
}

FixedPalette jasc_palette(const std::string& path, const writer::Bytes& bytes)
{
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    std::getline(in, line);  // "JASC-PAL"
    std::getline(in, line);  // "0100"
    int count = -1;
    // The stream tests come before the range, so a missing line or one without a number is refused
    // here too.
    if (!std::getline(in, line) || !(std::istringstream(line) >> count) || count < 1 || count > 256)
        throw InputError(path, "line 3: a JASC palette's colour count is 1 to 256");
    Builder builder{path};
    for (int number = 4; builder.result.colours < count; ++number) {
        int r = 0, g = 0, b = 0;
        if (!std::getline(in, line) || !three_numbers(line, r, g, b))
            throw InputError(path, "line " + std::to_string(number) + ": not a colour (R G B)");
        builder.add(number, r, g, b);
    }
    return builder.result;
}

// Needs at least 768 bytes, which its callers check. Entries past `colours` are blackened whatever
// the file holds there: a count of 16 keeps bytes 0 to 47 and clears the other 720.
FixedPalette table(const writer::Bytes& bytes, int colours, int bits)
{
    FixedPalette result{writer::Palette(bytes.begin(), bytes.begin() + writer::kPaletteBytes), colours};
    if (bits == 6)
        for (auto& c : result.palette)
            c = format::expand_component(c);
    std::fill(result.palette.begin() + 3 * colours, result.palette.end(), 0);
    return result;
}

FixedPalette adobe_table(const std::string& path, const writer::Bytes& bytes)
{
    if (bytes.size() == writer::kPaletteBytes)
        return table(bytes, writer::kColours, 8);
    if (bytes.size() != writer::kPaletteBytes + 4)
        throw InputError(path, "is " + std::to_string(bytes.size()) + " bytes, but a colour table is 768 or 772");
    // The count is big-endian: bytes 1, 0 give 256 and 0, 16 give 16. The last two of the 772
    // bytes are not used.
    int count = bytes[768] << 8 | bytes[769];
    if (count < 1 || count > 256)
        throw InputError(path, "a colour table's count is 1 to 256, not " + std::to_string(count));
    return table(bytes, count, 8);
}

FixedPalette raw_palette(const std::string& path, const writer::Bytes& bytes, std::optional<int> bits)
{
    if (bytes.size() != writer::kPaletteBytes) {
        throw InputError(path, "is not a palette: neither an indexed PNG, a GIMP .gpl, a JASC .pal, an .act, nor 768 "
                               "raw bytes");
    }
    if (!bits)
        throw InputError(path, "is 768 raw bytes: say whether they are 6-bit or 8-bit components with --palette-bits");
    // One component above 63 proves the bytes are not 6-bit, so the palette is refused before it
    // is expanded.
    if (*bits == 6) {
        auto bad = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v > 63; });
        if (bad != bytes.end()) {
            throw InputError(path, "byte " + std::to_string(bad - bytes.begin()) + " is " + std::to_string(*bad) +
                                       ", but 6-bit components are 0 to 63");
        }
    }
    return table(bytes, writer::kColours, *bits);
}

}  // namespace

FixedPalette read_fixed_palette(const std::string& path, std::optional<int> raw_bits)
{
    // One byte more than the limit is asked for, so that a file of exactly 1 MiB can be told from
    // a larger one.
    writer::Bytes bytes = read_at_most(open_input(path).get(), path, kMostBytes + 1);
    if (bytes.size() > kMostBytes)
        throw InputError(path, "is more than 1 MiB, which no palette is");
    if (starts_with(bytes, "\x89PNG")) {
        // Opens the path a second time and decodes the whole picture, so damage in its pixels is
        // refused although only the palette is used.
        Frame frame = read_png_frame(path);
        if (!frame.indexed())
            throw InputError(path, "is a PNG without a palette: a fixed palette is an indexed PNG's");
        return {frame.palette, frame.palette_colours};
    }
    if (starts_with(bytes, "GIMP Palette"))
        return gimp_palette(path, bytes);
    if (starts_with(bytes, "JASC-PAL"))
        return jasc_palette(path, bytes);
    if (ends_with_act(path))
        return adobe_table(path, bytes);
    return raw_palette(path, bytes, raw_bits);
}

}  // namespace frames
