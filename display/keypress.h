// A key as every display reports it to the program that steers it: the few named keys that a
// viewer's controls use, or the character typed.
#pragma once

namespace display {

enum class Key { kCharacter, kRight, kLeft, kHome, kPageDown, kPageUp, kEscape, kEnter, kF11, kOther };

struct KeyPress {
    Key key = Key::kOther;
    char32_t character = 0;  // for kCharacter: what was typed, Space included
    bool alt = false;
    friend constexpr bool operator==(const KeyPress&, const KeyPress&) = default;
};

}  // namespace display
