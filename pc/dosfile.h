// The program's file calls, through DOS interrupt 21h.
#pragma once

#include <cstdint>

#include "pc/pctypes.h"

inline constexpr std::uint16_t DOS_READ = 0x3F;
inline constexpr std::uint16_t DOS_WRITE = 0x40;
inline constexpr std::uint16_t DOS_SEEK_START = 0;
inline constexpr std::uint16_t DOS_SEEK_CURRENT = 1;
inline constexpr std::uint16_t DOS_SEEK_END = 2;

// The new handle, or 0 when DOS refuses.
Dfile dos_open(Far name, std::uint16_t mode);
void dos_close(Dfile f);
// Moves `count` bytes in pieces DOS can take; returns how many moved, short on a failure or at
// the end of the file. A count of 0 or below moves nothing.
std::int32_t dos_rw(Dfile f, Far buffer, std::int32_t count, std::uint16_t function);
// The new position from the start of the file, or -1.
std::int32_t dos_seek(Dfile f, std::int32_t offset, std::uint16_t method);
std::int32_t dos_tell(Dfile f);
