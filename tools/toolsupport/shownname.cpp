#include "tools/toolsupport/shownname.h"

#include <cstddef>
#include <cstdint>

namespace toolsupport {

namespace {

// The length of the UTF-8 character that starts at `at`, or 0 when the bytes there are not
// one (a stray continuation byte, a sequence cut short, an overlong or surrogate form).
std::size_t utf8_length(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    if (length == 3) {
        std::uint8_t second = byte(at + 1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
            return 0;
    }
    if (length == 4) {
        std::uint8_t second = byte(at + 1);
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return 0;
    }
    return length;
}

bool is_control(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// U+0080 to U+009F, which some terminals take as controls just as their 8-bit bytes.
bool is_c1(std::string_view text, std::size_t at, std::size_t length)
{
    return length == 2 && static_cast<std::uint8_t>(text[at]) == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0;
}

// The bytes from `at` that are shown as they are: none when the byte there must be escaped.
std::size_t plain_length(std::string_view text, std::size_t at)
{
    if (is_control(static_cast<std::uint8_t>(text[at])))
        return 0;
    std::size_t length = utf8_length(text, at);
    return is_c1(text, at, length) ? 0 : length;
}

bool needs_escaping(std::string_view name)
{
    for (std::size_t at = 0; at < name.size();) {
        std::size_t length = plain_length(name, at);
        if (length == 0)
            return true;
        at += length;
    }
    return false;
}

void append_escaped(std::string& out, std::uint8_t byte)
{
    switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    case 0x1B: out += "\\e"; return;
    default: break;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

}  // namespace

std::string shown_name(std::string_view name)
{
    if (!needs_escaping(name))
        return std::string(name);
    std::string out = "$'";
    for (std::size_t at = 0; at < name.size();) {
        std::size_t length = plain_length(name, at);
        if (length == 0) {
            // A C1 character's two bytes are both escaped, so that neither reaches the terminal.
            std::size_t escaped = is_c1(name, at, utf8_length(name, at)) ? 2 : 1;
            for (std::size_t i = 0; i < escaped; ++i)
                append_escaped(out, static_cast<std::uint8_t>(name[at + i]));
            at += escaped;
            continue;
        }
        if (name[at] == '\\' || name[at] == '\'')
            out += '\\';
        out.append(name, at, length);
        at += length;
    }
    out += '\'';
    return out;
}

}  // namespace toolsupport
