// The VGA's colour table (DAC): 256 registers of 6-bit red, green and blue.
//
//   port 3C8h  write index: the register that the next data writes go to
//   port 3C7h  read index: the register that the next data reads come from
//   port 3C9h  data: red, green, blue in turn; writes keep the low 6 bits, and the index moves
//              on to the next register after blue
#pragma once

#include <array>
#include <cstdint>

namespace machine {

using Palette = std::array<std::uint8_t, 768>;

// What the VGA BIOS loads when it sets mode 13h.
Palette vga_default_palette();

class Dac {
public:
    Dac() : colors_(vga_default_palette()) {}

    void write_index(std::uint8_t index);
    void write_data(std::uint8_t value);
    void read_index(std::uint8_t index);
    std::uint8_t read_data();

    const Palette& colors() const { return colors_; }
    bool take_dirty()
    {
        bool was = dirty_;
        dirty_ = false;
        return was;
    }

private:
    Palette colors_;
    std::array<std::uint8_t, 3> pending_{};
    std::uint8_t write_index_ = 0;
    int write_component_ = 0;
    std::uint8_t read_index_ = 0;
    int read_component_ = 0;
    bool dirty_ = false;
};

}  // namespace machine
