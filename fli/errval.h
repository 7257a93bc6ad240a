// The library's result codes: 0 is success, every failure has its own negative code.
#pragma once

#include "pc/pctypes.h"

inline constexpr Errval ERR_NONE = 0;
inline constexpr Errval ERR_UNKNOWN = -1;
inline constexpr Errval ERR_NO_MEMORY = -2;
inline constexpr Errval ERR_NOT_FOUND = -3;
inline constexpr Errval ERR_CANT_CREATE = -4;
inline constexpr Errval ERR_WRONG_TYPE = -5;
inline constexpr Errval ERR_DAMAGED = -6;
inline constexpr Errval ERR_WRONG_RESOLUTION = -7;
inline constexpr Errval ERR_SHORT_READ = -8;
inline constexpr Errval ERR_SHORT_WRITE = -9;
inline constexpr Errval ERR_SEEK = -10;
// The most negative code: every code from 0 down to this one has its message, and a new code
// must move this mark (the message table checks it).
inline constexpr Errval ERR_LAST = ERR_SEEK;
