// What the pixel decoders' tests share: where a body goes, the picture's starting fill, and small
// builders of expected bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "machine/far.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

constexpr Far kBody{0x2000, 0};
constexpr std::uint8_t kBefore = 0xEE;  // every pixel holds this before a case runs
constexpr int kWhole = -1;              // the body's bytes are all there is of the frame

inline int px(int x, int y) { return 320 * y + x; }
inline Bytes run(int count, std::uint8_t value) { return Bytes(static_cast<std::size_t>(count), value); }
inline Bytes ramp(int first, int count)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(first + i));
    return bytes;
}
inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// These bytes from this picture position on; every pixel outside all spans keeps EEh.
struct Span {
    int at;
    Bytes bytes;
};

}  // namespace testing_support
