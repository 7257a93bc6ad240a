// CHUNK_COLOR into the VGA's colour registers.
//
// Ports used here:
//   3C8h  DAC write index: the colour register that the next three data writes fill
//   3C9h  DAC data: red, green, blue, in that order
#include "fli/csetcolo.h"

#include <cstddef>
#include <span>

#include "fli/colorpackets.h"

namespace {

constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;

}  // namespace

void fii_reg_fcuncomp(Far body, std::uint16_t avail)
{
    walk_colour_packets(body, avail, [](int first, std::span<const std::uint8_t> colours) {
        int index = first;
        for (std::size_t c = 0; c + 3 <= colours.size(); c += 3, ++index) {
            // The index goes out before every colour rather than trusting the DAC to move on by
            // itself: some DACs do not, and four writes a colour cost little.
            cpu_out(kDacWriteIndex, static_cast<std::uint8_t>(index));
            cpu_out(kDacData, colours[c]);
            cpu_out(kDacData, colours[c + 1]);
            cpu_out(kDacData, colours[c + 2]);
        }
    });
}
