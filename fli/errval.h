// The library's result codes: 0 is success, every failure has its own negative code.
#pragma once

#include "format/status.h"
#include "pc/pctypes.h"

inline constexpr Errval ERR_NONE = format::kNone;
inline constexpr Errval ERR_UNKNOWN = format::kUnknown;
inline constexpr Errval ERR_NO_MEMORY = format::kNoMemory;
inline constexpr Errval ERR_NOT_FOUND = format::kNotFound;
inline constexpr Errval ERR_CANT_CREATE = format::kCantCreate;
inline constexpr Errval ERR_WRONG_TYPE = format::kWrongType;
inline constexpr Errval ERR_DAMAGED = format::kDamaged;
inline constexpr Errval ERR_WRONG_RESOLUTION = format::kWrongResolution;
inline constexpr Errval ERR_SHORT_READ = format::kShortRead;
inline constexpr Errval ERR_SHORT_WRITE = format::kShortWrite;
inline constexpr Errval ERR_SEEK = format::kSeek;
// The most negative code: every code from 0 down to this one has its message.
inline constexpr Errval ERR_LAST = format::kLast;
