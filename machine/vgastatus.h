// The VGA's input status register 1 at port 3DAh, as the program polls it.
//
//   bit 3  vertical retrace in progress: set for the first 2 of the 449 scan lines of every
//          refresh (about 63.6 us of each 1/70.086 s)
//   bit 0  display disabled: also set during the retrace
#pragma once

#include <cstdint>

namespace machine {

inline constexpr std::uint8_t kStatusRetrace = 0x08;
inline constexpr std::uint8_t kStatusDisplayDisabled = 0x01;

// Each refresh has two phases, retrace then picture; phases are numbered on from 0 so that two
// polls in the same phase see the same number.
std::int64_t status_phase(std::int64_t nanos);
bool in_retrace(std::int64_t nanos);
// The first nanosecond of the phase after the one `nanos` lies in.
std::int64_t next_status_change(std::int64_t nanos);

}  // namespace machine
