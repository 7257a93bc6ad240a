// The decimal numbers inside escape sequences.
#pragma once

#include <charconv>
#include <concepts>
#include <string>

namespace display {

// Appends `value` in decimal digits, as the numbers of escape sequences are written.
template <std::integral Number>
void append_number(std::string& out, Number value)
{
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace display
