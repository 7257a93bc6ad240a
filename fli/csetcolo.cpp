// Ports used here:
//   3C8h  DAC write index: the colour register that the next three data writes fill
//   3C9h  DAC data: red, green, blue, in that order
#include "fli/csetcolo.h"

#include "fli/colorpackets.h"

namespace {

constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;

}  // namespace

void fii_reg_fcuncomp(Far body, std::uint16_t avail)
{
    walk_color_packets(body, avail, [](int first, Far colours, int count) {
        Far rgb = colours;
        for (int i = 0; i < count; ++i, rgb = rgb + 3) {
            // The index goes out before every colour rather than trusting the DAC to move on by
            // itself: some DACs do not, and four writes a colour cost little.
            cpu_out(kDacWriteIndex, static_cast<std::uint8_t>(first + i));
            cpu_out(kDacData, far_read8(rgb));
            cpu_out(kDacData, far_read8(rgb + 1));
            cpu_out(kDacData, far_read8(rgb + 2));
        }
    });
}
