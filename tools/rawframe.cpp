#include "rawframe.h"

#include <algorithm>

#include "inputerror.h"
#include "readfile.h"

namespace fliwrite {

namespace {

constexpr int kMaxComponent = 63;

void require_size(const std::string& path, const fliwriter::Bytes& bytes, int size, const char* what)
{
    if (bytes.size() != static_cast<std::size_t>(size))
        throw InputError(path, "is " + std::to_string(bytes.size()) + " bytes, " + what);
}

}  // namespace

fliwriter::Picture read_raw_picture(const std::string& path)
{
    fliwriter::Bytes bytes = read_file(path);
    require_size(path, bytes, fliwriter::kPixels,
                 "but a raw picture is 64000 bytes (320x200, one colour index a pixel)");
    return bytes;
}

fliwriter::Palette read_raw_palette(const std::string& path)
{
    fliwriter::Bytes bytes = read_file(path);
    require_size(path, bytes, fliwriter::kPaletteBytes,
                 "but a palette is 768 bytes (256 colours of red, green, blue)");
    // A component above 63 would reach the colour registers cut to its low 6 bits, so the
    // picture would not show the colour the file asks for.
    auto bad = std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v > kMaxComponent; });
    if (bad != bytes.end()) {
        throw InputError(path, "byte " + std::to_string(bad - bytes.begin()) + " is " + std::to_string(*bad) +
                                   ", but palette components are 0 to 63");
    }
    return bytes;
}

}  // namespace fliwrite
