// What the writer's byte-for-byte tests share: expected bytes written as hex text and joined from
// parts, and a table of cases each comparing what was made with what it should be.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

inline std::size_t at(int index) { return static_cast<std::size_t>(index); }

// "E8 03 00 00" as bytes; anything but hex digits between them is ignored.
inline Bytes hex(const std::string& text)
{
    Bytes out;
    std::istringstream in(text);
    for (unsigned value = 0; in >> std::hex >> value;)
        out.push_back(static_cast<std::uint8_t>(value));
    return out;
}

inline Bytes cat(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// What was made and what should have been; nothing where the maker refused (and should have).
struct BytesCase {
    const char* name;
    std::optional<Bytes> actual;
    std::optional<Bytes> expected;
};

inline void expect_cases(const std::vector<BytesCase>& cases)
{
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.actual.has_value(), c.expected.has_value());
        if (c.actual) {
            EXPECT_EQ(*c.actual, *c.expected);
        }
    }
}

}  // namespace testing_support
