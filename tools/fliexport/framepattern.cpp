/*
 * Splits a pattern into the text before and after its one number, then joins them around each
 * frame's number. Parsing appends literal characters through a pointer that moves from the first
 * part to the second at the conversion.
 */
#include "tools/fliexport/framepattern.h"

namespace fliexport {

namespace {

// No file name is longer than 255 bytes, so no wider field can name a file.
constexpr std::size_t kWidestField = 255;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<FramePattern> FramePattern::parse(const std::string& pattern)
{
    FramePattern parsed;
    bool converted = false;
    std::string* text = &parsed.before_;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *text += pattern[i];
            continue;
        }
        // A lone % at the end leaves i at the size, which the check for 'd' refuses.
        if (++i < pattern.size() && pattern[i] == '%') {
            *text += '%';
            continue;
        }
        if (converted)
            return std::nullopt;
        if (i < pattern.size() && pattern[i] == '0') {
            parsed.zeros_ = true;
            ++i;
        }
        if (i < pattern.size() && pattern[i] != '0') {
            // Stopping past the limit keeps long widths from overflowing: %9999d stops at 999 and
            // is refused.
            for (; i < pattern.size() && is_digit(pattern[i]) && parsed.width_ <= kWidestField; ++i)
                parsed.width_ = parsed.width_ * 10 + static_cast<std::size_t>(pattern[i] - '0');
        }
        if (i >= pattern.size() || pattern[i] != 'd' || parsed.width_ > kWidestField)
            return std::nullopt;
        converted = true;
        text = &parsed.after_;
    }
    if (!converted)
        return std::nullopt;
    return parsed;
}

std::string FramePattern::name(int number) const
{
    std::string digits = std::to_string(number);
    // With %04d, 7 gets three zeros and becomes 0007; 12345 is kept whole.
    std::string padding(digits.size() < width_ ? width_ - digits.size() : 0, zeros_ ? '0' : ' ');
    return before_ + padding + digits + after_;
}

}  // namespace fliexport
