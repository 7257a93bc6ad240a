// Moves and fills of the short runs that one packet carries, done in place. A packet writes at most
// 128 bytes (a literal up to 127, a run up to 128), mostly a handful: a call of memmove or memset
// for three pixels costs several times what the pixels do, so these write whole words and vectors
// of fixed size instead, overlapping at the ends, and call nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace shortrun {

// Fixed-size copies through a register: the compiler turns each into one load or store.
template <std::size_t N>
struct Chunk {
    unsigned char bytes[N];
};

template <std::size_t N>
inline Chunk<N> load(const std::uint8_t* from)
{
    Chunk<N> chunk;
    std::memcpy(&chunk, from, N);
    return chunk;
}

template <std::size_t N>
inline void store(std::uint8_t* to, const Chunk<N>& chunk)
{
    std::memcpy(to, &chunk, N);
}

// Up to 16 bytes, as memmove moves them: both ends are loaded before either is stored, so the
// two ranges may overlap.
inline void move_up_to_16(std::uint8_t* to, const std::uint8_t* from, std::size_t count)
{
    if (count >= 8) {
        Chunk<8> head = load<8>(from), tail = load<8>(from + count - 8);
        store(to, head);
        store(to + count - 8, tail);
    } else if (count >= 4) {
        Chunk<4> head = load<4>(from), tail = load<4>(from + count - 4);
        store(to, head);
        store(to + count - 4, tail);
    } else if (count > 0) {
        std::uint8_t first = from[0], middle = from[count / 2], last = from[count - 1];
        to[0] = first;
        to[count / 2] = middle;
        to[count - 1] = last;
    }
}

// `count` bytes of `value`, for any count up to 128 (longer runs would work, just not as well).
inline void fill(std::uint8_t* to, std::size_t count, std::uint8_t value)
{
    if (count >= 16) {
        Chunk<16> block;
        std::memset(&block, value, sizeof block);
        for (std::size_t done = 0; done + 16 < count; done += 16)
            store(to + done, block);
        store(to + count - 16, block);
    } else if (count >= 4) {
        std::uint64_t word = 0x0101010101010101u * value;
        if (count >= 8) {
            std::memcpy(to, &word, 8);
            std::memcpy(to + count - 8, &word, 8);
        } else {
            std::memcpy(to, &word, 4);
            std::memcpy(to + count - 4, &word, 4);
        }
    } else if (count > 0) {
        to[0] = value;
        to[count / 2] = value;
        to[count - 1] = value;
    }
}

// `count` bytes from `from` to `to`, which may overlap, as memmove moves them. Up to 16 bytes are
// moved in place; a longer literal is rare enough, and long enough, to be worth memmove's call.
inline void move(std::uint8_t* to, const std::uint8_t* from, std::size_t count)
{
    if (count <= 16)
        move_up_to_16(to, from, count);
    else
        std::memmove(to, from, count);
}

}  // namespace shortrun
