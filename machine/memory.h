// The 1 MiB of real-mode PC memory, reached only through far pointers.
//
// Map of what the stand-in PC keeps where (linear addresses):
//   00000-004FF  interrupt vectors and BIOS data (unused)
//   00500-00FFF  the program's resident data (the colour map among it)
//   01000-10FFF  the words of the command line
//   11000-12FFF  the stack for records a call needs in PC memory
//   13000-9FFFF  the heap
//   A0000-AFFFF  video memory; the mode 13h picture is its first 64000 bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "machine/far.h"

namespace machine {

inline constexpr std::uint32_t kMemorySize = 0x100000;
inline constexpr std::uint32_t kVideoStart = 0xA0000;
inline constexpr std::uint32_t kVideoSize = 0x10000;
inline constexpr std::uint32_t kPictureSize = 64000;

inline constexpr Far kProgramData{0x0050, 0};
inline constexpr std::uint32_t kProgramDataSize = 0x0B00;
inline constexpr Far kCommandLine{0x0100, 0};
inline constexpr std::uint32_t kCommandLineSize = 0x10000;
inline constexpr std::uint16_t kStackSegment = 0x1100;
inline constexpr std::uint32_t kStackSize = 0x2000;
inline constexpr std::uint16_t kHeapFirstSegment = 0x1300;
inline constexpr std::uint16_t kHeapEndSegment = 0xA000;
inline constexpr Far kVideo{0xA000, 0};

class Memory {
public:
    Memory();

    std::uint8_t read8(Far at) const { return bytes_[at.linear()]; }
    void write8(Far at, std::uint8_t value);
    // Little-endian words; the second byte follows within the segment.
    std::uint16_t read16(Far at) const;
    std::uint32_t read32(Far at) const;
    void write16(Far at, std::uint16_t value);

    // The host bytes of [at, at + count) when they lie in one piece: the offset does not wrap
    // inside the segment and the address does not wrap at 1 MiB. Otherwise, and for a count of 0,
    // an empty span, so a caller compares the size with what it asked for. The bounds are checked
    // here once for the whole run, so a decoder may then work on the span at host speed without
    // reaching anything outside it. Whoever holds the span may write through it, so handing it out
    // counts as a write wherever it overlaps video memory.
    std::span<std::uint8_t> write_run(Far at, std::size_t count)
    {
        if (count == 0 || !in_one_piece(at, count))
            return {};
        note_write(at.linear(), count);
        return {bytes_.get() + at.linear(), count};
    }
    // The same run for reading only; it marks nothing, as reads do not.
    std::span<const std::uint8_t> read_run(Far at, std::size_t count) const
    {
        if (count == 0 || !in_one_piece(at, count))
            return {};
        return {bytes_.get() + at.linear(), count};
    }

    // Block operations move whole runs, splitting only where the offset wraps inside the
    // segment or the address wraps at 1 MiB. The common case, a run that does neither, is one
    // memset or memmove here in the header, so that a decoder's many short runs pay no more.
    void fill(Far at, std::size_t count, std::uint8_t value)
    {
        if (in_one_piece(at, count)) {
            std::memset(bytes_.get() + at.linear(), value, count);
            note_write(at.linear(), count);
            return;
        }
        fill_split(at, count, value);
    }
    void copy(Far to, Far from, std::size_t count)
    {
        if (in_one_piece(to, count) && in_one_piece(from, count)) {
            std::memmove(bytes_.get() + to.linear(), bytes_.get() + from.linear(), count);
            note_write(to.linear(), count);
            return;
        }
        copy_split(to, from, count);
    }
    // The host side may itself be a run handed out by write_run or read_run, so these move
    // bytes as memmove does.
    void read(Far from, std::span<std::uint8_t> into) const;
    void write(Far to, std::span<const std::uint8_t> from);

    std::span<const std::uint8_t> all() const { return {bytes_.get(), kMemorySize}; }
    std::span<const std::uint8_t, kPictureSize> picture() const
    {
        return std::span<const std::uint8_t, kPictureSize>(bytes_.get() + kVideoStart, kPictureSize);
    }

    // Set by every write that touches video memory; the monitor clears it when it takes a snapshot.
    bool take_video_dirty()
    {
        bool was = video_dirty_;
        video_dirty_ = false;
        return was;
    }
    void mark_video_dirty() { video_dirty_ = true; }

private:
    // True when [at, at + count) neither wraps its offset nor the 1 MiB end.
    static bool in_one_piece(Far at, std::size_t count)
    {
        return count <= 0x10000u - at.off() && count <= kMemorySize - at.linear();
    }
    // Largest run from `at` that neither wraps its offset nor the 1 MiB end.
    static std::size_t run_length(Far at, std::size_t wanted);
    void fill_split(Far at, std::size_t count, std::uint8_t value);
    void copy_split(Far to, Far from, std::size_t count);
    void note_write(std::uint32_t linear, std::size_t count)
    {
        if (linear < kVideoStart + kVideoSize && linear + count > kVideoStart)
            video_dirty_ = true;
    }

    struct Release {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    // Zeroed by the host as it hands the pages over (calloc), so that booting touches only the
    // pages that the program goes on to use, not the whole megabyte.
    std::unique_ptr<std::uint8_t[], Release> bytes_;
    bool video_dirty_ = false;
};

}  // namespace machine
