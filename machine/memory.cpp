/*
 * Holds the PC's memory in one zeroed host allocation, reached through far addresses. Block
 * operations are cut into runs that are contiguous in that allocation, and the far address is
 * advanced after each run. Each write reports the linear range it touched to note_write.
 */
#include "machine/memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace machine {

Memory::Memory() : bytes_(static_cast<std::uint8_t*>(std::calloc(kMemorySize, 1)))
{
    if (!bytes_)
        throw std::bad_alloc();
}

// The longest piece from `at` that crosses neither the segment's end nor the memory's: at offset
// 0xFFF0, at most 16 bytes. It is at least 1 for an address inside memory and a nonzero count,
// which the loops below need to advance.
std::size_t Memory::run_length(Far at, std::size_t wanted)
{
    std::size_t to_segment_end = 0x10000u - at.off();
    std::size_t to_memory_end = kMemorySize - at.linear();
    return std::min({wanted, to_segment_end, to_memory_end});
}

void Memory::write8(Far at, std::uint8_t value)
{
    bytes_[at.linear()] = value;
    note_write(at.linear(), 1);
}

// Low byte first: 34 12 reads as 0x1234. Each byte is addressed on its own, so a word may straddle
// a segment's end.
std::uint16_t Memory::read16(Far at) const { return static_cast<std::uint16_t>(read8(at) | (read8(at + 1) << 8)); }

std::uint32_t Memory::read32(Far at) const { return std::uint32_t{read16(at)} | (std::uint32_t{read16(at + 2)} << 16); }

void Memory::write16(Far at, std::uint16_t value)
{
    write8(at, static_cast<std::uint8_t>(value & 0xFF));
    write8(at + 1, static_cast<std::uint8_t>(value >> 8));
}

void Memory::fill_split(Far at, std::size_t count, std::uint8_t value)
{
    while (count > 0) {
        std::size_t run = run_length(at, count);
        std::memset(bytes_.get() + at.linear(), value, run);
        note_write(at.linear(), run);
        at = at + static_cast<unsigned>(run);
        count -= run;
    }
}

void Memory::copy_split(Far to, Far from, std::size_t count)
{
    while (count > 0) {
        // Both sides must stay contiguous: with `to` at offset 0xFFF0 and `from` at 0xFFF8, the
        // first run is 8 bytes.
        std::size_t run = std::min(run_length(to, count), run_length(from, count));
        std::memmove(bytes_.get() + to.linear(), bytes_.get() + from.linear(), run);
        note_write(to.linear(), run);
        to = to + static_cast<unsigned>(run);
        from = from + static_cast<unsigned>(run);
        count -= run;
    }
}

void Memory::read(Far from, std::span<std::uint8_t> into) const
{
    std::size_t done = 0;
    while (done < into.size()) {
        std::size_t run = run_length(from, into.size() - done);
        std::memmove(into.data() + done, bytes_.get() + from.linear(), run);
        from = from + static_cast<unsigned>(run);
        done += run;
    }
}

void Memory::write(Far to, std::span<const std::uint8_t> from)
{
    std::size_t done = 0;
    while (done < from.size()) {
        std::size_t run = run_length(to, from.size() - done);
        std::memmove(bytes_.get() + to.linear(), from.data() + done, run);
        note_write(to.linear(), run);
        to = to + static_cast<unsigned>(run);
        done += run;
    }
}

}  // namespace machine
