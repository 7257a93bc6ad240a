// Every picture of an animation on one PNG, a sprite sheet: the frames in a grid, left to right
// and top to bottom, one cell each, indexed when every frame has the same colours and RGBA when
// they do not; beside it a JSON file with each cell's frame number, position and start time.
// A sheet is at most 16,384 pixels on a side, past which PNG readers give up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/fliexport/framesink.h"
#include "tools/toolsupport/outputfile.h"

namespace fliexport {

inline constexpr int kLargestSheetSide = 16384;

struct SheetLayout {
    int columns = 0, rows = 0;
    int cell_width = 0, cell_height = 0;
};

// The grid for `frames` cells of `cell_width` x `cell_height`: `columns` of them when given,
// otherwise as many as make the sheet nearest to square. Throws toolsupport::OutputError,
// saying which numbers of columns would fit, when a side would pass the largest.
SheetLayout plan_sheet(const std::string& path, int frames, int cell_width, int cell_height,
                       std::optional<int> columns);

// The JSON file's name: the sheet's with .json for its extension.
std::string sheet_json_name(const std::string& path);

class SheetExport final : public FrameSink {
public:
    // `key`, unless -1, is the colour index shown clear.
    SheetExport(const std::string& path, SheetLayout layout, int key);

    // `delay` is in milliseconds.
    void add(const vumo::Frame& frame, std::int64_t delay) override;
    std::uintmax_t finish() override;
    Pictures pictures() const override { return {static_cast<std::int64_t>(cells_.size()), 0, 0}; }

private:
    struct Cell {
        int number;
        std::int64_t start_ms;
        std::array<std::uint8_t, 768> colours;
    };

    void write_png(toolsupport::OutputFile& file) const;
    std::string json() const;

    std::string path_;
    SheetLayout layout_;
    int key_;
    int width_, height_;
    std::vector<std::uint8_t> indices_;  // the whole sheet, each frame's indices in its cell
    std::vector<Cell> cells_;
    std::int64_t elapsed_ms_ = 0;
};

}  // namespace fliexport
