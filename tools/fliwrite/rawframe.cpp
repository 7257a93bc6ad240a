#include "tools/fliwrite/rawframe.h"

#include <algorithm>

#include "tools/fliwrite/inputerror.h"
#include "tools/frames/readfile.h"

namespace fliwrite {

using frames::open_input;
using frames::read_at_most;

namespace {

constexpr int kMaxComponent = 63;

// One byte past the size tells a file that is too long from one that is just right.
writer::Bytes read_sized(std::FILE* file, const std::string& name, int size, const char* what)
{
    auto want = static_cast<std::size_t>(size);
    writer::Bytes bytes = read_at_most(file, name, want + 1);
    if (bytes.size() == want)
        return bytes;
    std::string got = bytes.size() > want ? "more than " + std::to_string(want) : std::to_string(bytes.size());
    throw InputError(name, "is " + got + " bytes, " + what);
}

}  // namespace

writer::Picture read_raw_picture(std::FILE* file, const std::string& name)
{
    return read_sized(file, name, writer::kPixels,
                      "but a raw picture is 64000 bytes (320x200, one colour index a pixel)");
}

writer::Palette read_raw_palette(std::FILE* file, const std::string& name)
{
    writer::Bytes bytes =
        read_sized(file, name, writer::kPaletteBytes, "but a palette is 768 bytes (256 colours of red, green, blue)");
    // A component above 63 would reach the colour registers cut to its low 6 bits, so the
    // picture would not show the colour the file asks for.
    auto bad = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v > kMaxComponent; });
    if (bad != bytes.end()) {
        throw InputError(name, "byte " + std::to_string(bad - bytes.begin()) + " is " + std::to_string(*bad) +
                                   ", but palette components are 0 to 63");
    }
    return bytes;
}

writer::Picture read_raw_picture(const std::string& path) { return read_raw_picture(open_input(path).get(), path); }

writer::Palette read_raw_palette(const std::string& path) { return read_raw_palette(open_input(path).get(), path); }

}  // namespace fliwrite
