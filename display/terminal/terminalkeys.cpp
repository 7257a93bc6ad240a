#include "display/terminal/terminalkeys.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

namespace display {

namespace {


constexpr char kEscape = '\x1b';

// The key that a CSI sequence's final byte and first number name.
KeyPress csi_key(char final, int number)
{
    switch (final) {
    case 'C': return {Key::kRight};
    case 'D': return {Key::kLeft};
    case 'H': return {Key::kHome};
    case '~':
        switch (number) {
        case 1:
        case 7: return {Key::kHome};
        case 5: return {Key::kPageUp};
        case 6: return {Key::kPageDown};
        default: return {Key::kOther};
        }
    default: return {Key::kOther};
    }
}

// The length of the sequence at the front of `bytes` (which starts with ESC) and its key, or
// nothing while it may still be coming.
std::optional<std::pair<std::size_t, KeyPress>> escape_sequence(const std::string& bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    char second = bytes[1];
    if (second == 'O') {  // SS3: one more byte
        if (bytes.size() < 3)
            return std::nullopt;
        return std::pair{std::size_t{3}, csi_key(bytes[2], 0)};
    }
    if (second != '[') {  // Alt and a key: the terminal's own where it is Enter
        KeyPress key = second == '\r' || second == '\n' ? KeyPress{Key::kEnter, 0, true} : KeyPress{Key::kOther};
        return std::pair{std::size_t{2}, key};
    }
    int number = 0;
    bool first_number = true;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (first_number && number < 1000)
                number = number * 10 + (c - '0');
        } else if (c == ';') {
            first_number = false;
        } else if (c >= 0x40 && c <= 0x7e) {
            return std::pair{i + 1, csi_key(c, number)};
        } else if (c < 0x20 || c > 0x3f) {
            return std::pair{i, KeyPress{Key::kOther}};  // not a sequence after all
        }
    }
    return std::nullopt;
}

// How many bytes the UTF-8 character starting with `lead` has.
std::size_t character_length(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

}  // namespace

std::vector<KeyPress> take_terminal_keys(std::string& pending, bool quiet)
{
    std::vector<KeyPress> keys;
    std::size_t at = 0;
    while (at < pending.size()) {
        auto c = static_cast<unsigned char>(pending[at]);
        if (c == kEscape) {
            std::optional<std::pair<std::size_t, KeyPress>> sequence = escape_sequence(pending.substr(at));
            if (!sequence) {
                if (!quiet)
                    break;
                if (pending.size() - at == 1)
                    keys.push_back({Key::kEscape});
                at = pending.size();
                break;
            }
            keys.push_back(sequence->second);
            at += sequence->first;
        } else if (c == '\r' || c == '\n') {
            keys.push_back({Key::kEnter});
            ++at;
        } else if (c >= 0x20 && c < 0x7f) {
            keys.push_back({Key::kCharacter, char32_t{c}});
            ++at;
        } else {
            std::size_t length = character_length(c);
            if (at + length > pending.size() && !quiet)
                break;
            keys.push_back({Key::kOther});
            at += std::min(length, pending.size() - at);
        }
    }
    pending.erase(0, at);
    return keys;
}

}  // namespace display
