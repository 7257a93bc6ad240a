// Moves and fills of the short runs that one packet carries, done in place. A packet writes at most
// 128 bytes (a literal up to 127, a run up to 128), mostly a handful: a call of memmove or memset
// for three pixels costs several times what the pixels do, so these write whole words and vectors
// of fixed size instead, overlapping where the count is not a multiple of their size, and call
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace format::shortrun {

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

// From N to 2N bytes as memmove moves them: both ends are loaded before either is stored, so the
// two ranges may overlap.
template <std::size_t N>
inline void move_ends(std::uint8_t* to, const std::uint8_t* from, std::size_t count)
{
    Chunk<N> head = load<N>(from), tail = load<N>(from + count - N);
    store(to, head);
    store(to + count - N, tail);
}

// From N to 2N bytes of one value.
template <std::size_t N>
inline void fill_ends(std::uint8_t* to, std::size_t count, const Chunk<N>& value)
{
    store(to, value);
    store(to + count - N, value);
}

template <std::size_t N>
inline Chunk<N> repeated(std::uint8_t value)
{
    Chunk<N> chunk;
    std::memset(&chunk, value, N);
    return chunk;
}

// `count` bytes of `value`, for any count up to 128.
inline void fill(std::uint8_t* to, std::size_t count, std::uint8_t value)
{
    if (count >= 16) {
        Chunk<16> block = repeated<16>(value);
        if (count <= 32) {
            fill_ends(to, count, block);
            return;
        }
        for (std::size_t done = 0; done + 32 < count; done += 16)
            store(to + done, block);
        fill_ends(to + count - 32, 32, block);
    } else if (count >= 8) {
        fill_ends(to, count, repeated<8>(value));
    } else if (count >= 4) {
        fill_ends(to, count, repeated<4>(value));
    } else if (count > 0) {
        to[0] = value;
        to[count / 2] = value;
        to[count - 1] = value;
    }
}

// `count` bytes from `from` to `to`, which may overlap, as memmove moves them. Up to 32 bytes are
// moved in place; a longer literal is rare enough, and long enough, to be worth memmove's call.
inline void move(std::uint8_t* to, const std::uint8_t* from, std::size_t count)
{
    if (count >= 16) {
        if (count <= 32)
            move_ends<16>(to, from, count);
        else
            std::memmove(to, from, count);
    } else if (count >= 8) {
        move_ends<8>(to, from, count);
    } else if (count >= 4) {
        move_ends<4>(to, from, count);
    } else if (count > 0) {
        std::uint8_t first = from[0], middle = from[count / 2], last = from[count - 1];
        to[0] = first;
        to[count / 2] = middle;
        to[count - 1] = last;
    }
}

}  // namespace format::shortrun
