// The picture as a sixel image, each pixel drawn as factor x factor pixels, with the DAC as the
// image's colour registers: no colour is re-quantised, and only the colours that the picture
// uses are defined, numbered from 0 in the order of their indices.
//
//   ESC P q " 1 ; 1 ; W ; H        raster attributes: square pixels, W x H of them
//   # R ; 2 ; r ; g ; b            colour register R in RGB, each component in percent
//   # R  data  $                   the sixels of register R in this band, then back to its start
//   -                              the next band of six rows
//   ! N c                          sixel c repeated N times
//   ESC \
//
// A sixel image leaves the cursor in different places on different terminals, so the cursor is
// saved before it and restored after it (DECSC, DECRC).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pictureencoder.h"

namespace machine {

class SixelEncoder final : public PictureEncoder {
public:
    explicit SixelEncoder(int factor);
    void encode(const Snapshot& snapshot, std::string& out) override;

private:
    // Where one register's sixels are not blank within a band: source column and the six bits.
    struct Mark {
        std::uint16_t column;
        std::uint8_t bits;
    };

    void define_registers(const Snapshot& snapshot, std::string& out);
    void collect_band(const Snapshot& snapshot, int top);
    void emit_band(std::string& out);
    void emit_register(const std::vector<Mark>& marks, std::string& out) const;

    int factor_;
    std::array<int, 256> register_of_{};  // -1 where the picture does not use the colour
    std::array<std::vector<Mark>, 256> marks_;
    std::vector<int> band_colours_;  // the colours with marks in the band being built
};

// The percent that a sixel colour register holds for a 6-bit DAC component, rounded to nearest.
constexpr int sixel_percent(std::uint8_t component) { return (expand_component(component) * 100 + 127) / 255; }

}  // namespace machine
