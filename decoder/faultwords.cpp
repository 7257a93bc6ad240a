/*
 * Builds the text of faults as phrases without a subject, for a caller to put after the name of a
 * frame. Numbers pass through grouped and hex_word, and a negative offset or length means unknown,
 * so the wording leaves that position out.
 */
#include "decoder/faultwords.h"

#include <cstdio>

#include "decoder/source.h"

namespace decoder {

std::string grouped(std::int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: 1204332 gets one before its
        // second and fifth digits. Testing i keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string hex_word(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string at_byte(std::int64_t offset) { return offset < 0 ? std::string() : " at byte " + grouped(offset); }

std::string header_cut_words(const Source& source, std::int64_t at)
{
    std::int64_t length = source.length();
    // With a length of 1,000, a header at 1,000 is missing, while one at 990 is cut.
    if (at >= 0 && length >= 0 && at >= length)
        return "is missing: the file ends at byte " + grouped(length);
    std::string words = "begins" + at_byte(at) + ", and the file ends inside its 16-byte header";
    return length < 0 ? words : words + ", at byte " + grouped(length);
}

std::string frame_cut_words(const Source& source, std::int64_t at, std::uint32_t size)
{
    std::int64_t length = source.length();
    // Without both positions no end can be worked out, so only the size is told.
    if (at < 0 || length < 0)
        return "is " + grouped(size) + " bytes, and the file ends inside it";
    return "ends at byte " + grouped(at + std::int64_t{size}) + ", the file at " + grouped(length);
}

std::string wrong_type_words(std::int64_t at, std::uint16_t type)
{
    return at_byte(at) + " has the type " + hex_word(type) + " where a frame's is " + hex_word(format::kFrameType);
}

std::string below_header_words(std::int64_t at, std::int64_t size, std::size_t header_size)
{
    return at_byte(at) + " gives its size as " + grouped(size) + " bytes, less than its " +
           std::to_string(header_size) + "-byte header";
}

}  // namespace decoder
