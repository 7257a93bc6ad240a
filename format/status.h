// The result codes of reading a file and their messages: 0 is success, every failure has its own
// negative code and one line of text, the words the player prints.
#pragma once

#include <cstdint>

namespace format {

using Code = std::int16_t;

inline constexpr Code kNone = 0;
inline constexpr Code kUnknown = -1;
inline constexpr Code kNoMemory = -2;
inline constexpr Code kNotFound = -3;
inline constexpr Code kCantCreate = -4;
inline constexpr Code kWrongType = -5;
inline constexpr Code kDamaged = -6;
inline constexpr Code kWrongResolution = -7;
inline constexpr Code kShortRead = -8;
inline constexpr Code kShortWrite = -9;
inline constexpr Code kSeek = -10;
// The most negative code: every code from 0 down to this one has its message, and a new code
// must move this mark (the message table checks it).
inline constexpr Code kLast = kSeek;

// The message for a code, as one line of text that lives for the whole run; never null. A code
// below the last has the text of kUnknown, and every success that of kNone.
const char* message(Code code);

}  // namespace format
