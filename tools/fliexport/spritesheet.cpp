/*
 * Plans a grid, gathers the frames' indices in one buffer the size of the sheet, and writes that
 * buffer as a PNG with a JSON description. plan_sheet settles the grid from the number of frames;
 * SheetExport allocates by it, add fills the next cell, and finish encodes and commits both files.
 * A cell's place follows from its position in cells_ alone: the remainder by the columns is its
 * column, the quotient its row. add, write_png and json each work this out, so a change to the
 * order must be made in all three.
 */
#include "tools/fliexport/spritesheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <png.h>

#include "tools/fliexport/outputsize.h"

namespace fliexport {

using toolsupport::OutputError;

namespace {

// Rounds up, so a part-filled last row counts: 10 frames in 4 columns give 13 / 4 = 3 rows.
int rows_for(int frames, int columns) { return (frames + columns - 1) / columns; }

// The test for at least one column comes first because rows_for divides by it. The products are
// long long, as a requested number of columns may be large enough to overflow an int.
bool fits(int frames, int columns, int cell_width, int cell_height)
{
    return columns >= 1 && static_cast<long long>(columns) * cell_width <= kLargestSheetSide &&
           static_cast<long long>(rows_for(frames, columns)) * cell_height <= kLargestSheetSide;
}

}  // namespace

// Needs at least one frame and cells at least a pixel wide, as both counts end up as divisors.
SheetLayout plan_sheet(const std::string& path, int frames, int cell_width, int cell_height, std::optional<int> columns)
{
    // The columns that fit: no wider than the largest side, and enough of them that the rows
    // are no taller.
    int most = std::min(frames, kLargestSheetSide / cell_width);
    // More columns mean fewer rows, so the first count that fits is the least. For 100 frames of
    // 320 x 200, `most` is 51 and `least` stops at 2, whose 50 rows are 10,000 pixels high. When
    // nothing fits, `least` ends at most + 1, which the message below relies on.
    int least = 1;
    while (least <= most && !fits(frames, least, cell_width, cell_height))
        ++least;
    int chosen = columns.value_or(0);
    if (!columns) {
        // Nearest to square: columns x width close to rows x height.
        chosen = std::max(1, static_cast<int>(std::lround(std::sqrt(double(frames) * cell_height / cell_width))));
        // For 100 frames of 320 x 200 the root of 62.5 rounds to 8 columns, a sheet of 2,560 x
        // 2,600. std::clamp needs its bounds in order, hence the max when nothing fits; the count
        // it then gives fails the next test as well.
        chosen = std::clamp(chosen, least, std::max(least, most));
    }
    if (!fits(frames, chosen, cell_width, cell_height)) {
        long long width = static_cast<long long>(std::min(chosen, frames)) * cell_width;
        long long height = static_cast<long long>(rows_for(frames, std::min(chosen, frames))) * cell_height;
        std::string message = "a sheet of " + with_thousands(frames) + " frames in " + std::to_string(chosen) +
                              " columns would be " + with_thousands(width) + " x " + with_thousands(height) +
                              " pixels, more than " + with_thousands(kLargestSheetSide) + " on a side; ";
        if (least > most)
            message += "no number of columns fits them";
        else if (least == most)
            message += std::to_string(least) + " columns would fit";
        else
            message += std::to_string(least) + " to " + std::to_string(most) + " columns would fit";
        throw OutputError(path, message);
    }
    // More columns than frames would only add empty ones: 10 columns asked for 3 frames become 3 x
    // 1.
    chosen = std::min(chosen, frames);
    return {chosen, rows_for(frames, chosen), cell_width, cell_height};
}

std::string sheet_json_name(const std::string& path)
{
    // A dot before the last slash belongs to a directory: "a.b/sheet" becomes "a.b/sheet.json",
    // not "a.json".
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".json";
    return path.substr(0, dot) + ".json";
}

// width_ and height_ must stay declared before indices_, whose size is worked out from them. The
// zero fill gives index 0 to whatever no frame covers.
SheetExport::SheetExport(const std::string& path, SheetLayout layout, int key)
    : path_(path), layout_(layout), key_(key), width_(layout.columns * layout.cell_width),
      height_(layout.rows * layout.cell_height),
      indices_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0)
{
}

void SheetExport::add(const vumo::Frame& frame, std::int64_t delay)
{
    const auto cell = static_cast<int>(cells_.size());
    if (cell >= layout_.columns * layout_.rows)
        return;  // a file longer than its header said
    // With 8 columns of 320 x 200 cells, cell 10 is in column 2 of row 1, at 640, 200.
    int left = cell % layout_.columns * layout_.cell_width, top = cell / layout_.columns * layout_.cell_height;
    // A frame larger than the cell is cropped at the right and bottom, so it can't run into its
    // neighbours. Source rows are found by the frame's own width, not the cell's.
    for (int y = 0; y < layout_.cell_height && y < frame.height; ++y)
        std::memcpy(&indices_[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width_) +
                              static_cast<std::size_t>(left)],
                    &frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width)],
                    static_cast<std::size_t>(std::min(layout_.cell_width, frame.width)));
    // The start is stored before this frame's delay is added: delays of 70, 70 and 70 give starts
    // of 0, 70 and 140.
    cells_.push_back({frame.number, elapsed_ms_, frame.colours});
    elapsed_ms_ += delay;
}

void SheetExport::write_png(toolsupport::OutputFile& file) const
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    // Comparing each cell with the first is enough to show that all agree. At least one frame must
    // have been added, as the first cell supplies the shared palette.
    bool shared =
        std::all_of(cells_.begin(), cells_.end(), [&](const Cell& c) { return c.colours == cells_.front().colours; });
    std::vector<std::uint8_t> rgba;
    bool ok = false;
    if (shared) {
        // One palette for all: the indices as they are, the key's entry clear.
        std::array<std::uint8_t, 4 * 256> map{};
        for (std::size_t i = 0; i < 256; ++i) {
            std::copy_n(&cells_.front().colours[3 * i], 3, &map[4 * i]);
            // A key of -1 equals no index, so every entry then stays opaque.
            map[4 * i + 3] = static_cast<int>(i) == key_ ? 0 : 255;
        }
        image.format = PNG_FORMAT_RGBA_COLORMAP;
        // All 256 entries are given, so any index byte has a colour.
        image.colormap_entries = 256;
        ok = png_image_write_to_stdio(&image, file.stream(), 0, indices_.data(), width_, map.data()) != 0;
    } else {
        // Each cell in its own frame's colours.
        rgba.assign(4 * indices_.size(), 0);
        for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
            const auto& colours = cells_[cell].colours;
            int left = static_cast<int>(cell) % layout_.columns * layout_.cell_width;
            int top = static_cast<int>(cell) / layout_.columns * layout_.cell_height;
            // Covers the whole cell, so the margin beside a smaller frame takes that frame's
            // colour 0.
            for (int y = top; y < top + layout_.cell_height; ++y) {
                for (int x = left; x < left + layout_.cell_width; ++x) {
                    auto at =
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
                    std::uint8_t index = indices_[at];
                    std::copy_n(&colours[3u * index], 3, &rgba[4 * at]);
                    rgba[4 * at + 3] = index == key_ ? 0 : 255;
                }
            }
        }
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 tells libpng that the rows are packed with no gaps.
        ok = png_image_write_to_stdio(&image, file.stream(), 0, rgba.data(), 0, nullptr) != 0;
    }
    if (!ok) {
        std::string why = image.message;
        png_image_free(&image);
        file.close();
        throw OutputError(file.path(), why);
    }
}

std::string SheetExport::json() const
{
    // Only the file name, without its directory, since the JSON is written beside the image.
    std::string name = path_.substr(path_.rfind('/') == std::string::npos ? 0 : path_.rfind('/') + 1);
    std::string escaped;
    for (char c : name) {
        // Plain char may be signed: a UTF-8 byte such as 0xC3 would be negative, pass the test for
        // control characters and be escaped wrongly.
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (u < 0x20) {
            // The escape is six characters and a terminating zero, which fit in 8.
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", u);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    std::string out = "{\n  \"image\": \"" + escaped + "\",\n  \"width\": " + std::to_string(width_) +
                      ",\n  \"height\": " + std::to_string(height_) +
                      ",\n  \"cell_width\": " + std::to_string(layout_.cell_width) +
                      ",\n  \"cell_height\": " + std::to_string(layout_.cell_height) +
                      ",\n  \"columns\": " + std::to_string(layout_.columns) +
                      ",\n  \"rows\": " + std::to_string(layout_.rows) + ",\n  \"cells\": [\n";
    for (std::size_t cell = 0; cell < cells_.size(); ++cell) {
        int x = static_cast<int>(cell) % layout_.columns * layout_.cell_width;
        int y = static_cast<int>(cell) / layout_.columns * layout_.cell_height;
        // JSON allows no comma after the last element, so the last cell ends with a newline alone.
        out += "    {\"frame\": " + std::to_string(cells_[cell].number) + ", \"x\": " + std::to_string(x) +
               ", \"y\": " + std::to_string(y) + ", \"start_ms\": " + std::to_string(cells_[cell].start_ms) + "}" +
               (cell + 1 < cells_.size() ? ",\n" : "\n");
    }
    return out + "  ]\n}\n";
}

std::uintmax_t SheetExport::finish()
{
    // Both files belong to one set that is committed last, so an error thrown while either is
    // written leaves before the commit.
    toolsupport::OutputSet files;
    toolsupport::OutputFile& png = files.add(path_);
    write_png(png);
    png.close();
    toolsupport::OutputFile& json_file = files.add(sheet_json_name(path_));
    std::string text = json();
    if (std::fwrite(text.data(), 1, text.size(), json_file.stream()) != text.size())
        json_file.close();
    json_file.close();
    return files.commit();
}

}  // namespace fliexport
