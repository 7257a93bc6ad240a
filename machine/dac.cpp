#include "machine/dac.h"

#include "format/colour.h"

namespace machine {

// The BIOS's palette and the register's width are facts of the colour rule, kept with the format.
Palette vga_default_palette() { return format::power_on_colours(); }

void Dac::write_index(std::uint8_t index)
{
    write_index_ = index;
    write_component_ = 0;
}

void Dac::write_data(std::uint8_t value)
{
    pending_[static_cast<std::size_t>(write_component_)] = format::dac_component(value);
    if (++write_component_ < 3)
        return;
    // The register changes only once its blue arrives, so no half-written colour is shown.
    for (std::size_t c = 0; c < 3; ++c)
        colors_[write_index_ * 3u + c] = pending_[c];
    write_component_ = 0;
    ++write_index_;
    dirty_ = true;
}

void Dac::read_index(std::uint8_t index)
{
    read_index_ = index;
    read_component_ = 0;
}

std::uint8_t Dac::read_data()
{
    std::uint8_t value = colors_[read_index_ * 3u + static_cast<std::size_t>(read_component_)];
    if (++read_component_ == 3) {
        read_component_ = 0;
        ++read_index_;
    }
    return value;
}

}  // namespace machine
