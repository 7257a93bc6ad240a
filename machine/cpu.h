// What the program sees of the processor: software interrupts with a register block, I/O ports,
// and PC memory through far pointers. Everything above the machine reaches it only through these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "machine/far.h"
#include "machine/record.h"

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
    void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
};

inline constexpr std::uint16_t kFlagCarry = 0x0001;
inline constexpr std::uint16_t kFlagInterruptEnable = 0x0200;

// Raises software interrupt `number`; the block is loaded before and receives the result after.
// Returns the flags word the service left.
std::uint16_t cpu_interrupt(std::uint8_t number, Registers& regs);
std::uint8_t cpu_in(std::uint16_t port);
void cpu_out(std::uint16_t port, std::uint8_t value);

// PC memory through far pointers. Every access goes through the far pointer's linear address,
// so nothing outside the 1 MiB of PC memory can be reached, whatever the pointer holds.
std::uint8_t far_read8(Far at);
void far_write8(Far at, std::uint8_t value);
// Block operations on `count` bytes, which may wrap their offset inside the segment as a
// routine that advances only the offset would.
void far_fill(Far at, std::size_t count, std::uint8_t value);
void far_copy(Far to, Far from, std::size_t count);
void far_read(Far from, std::span<std::uint8_t> into);
void far_write(Far to, std::span<const std::uint8_t> from);
// The host bytes of `count` bytes from `at`, for a routine that works on a whole run at once, or
// an empty span when the run wraps its offset or the 1 MiB end (and for a count of 0). This is as
// safe as going through the far pointer byte by byte: the bounds are checked once for the whole
// run, and a run that stays in one piece reaches exactly the bytes the far pointer would, never
// anything outside PC memory. The run for writing counts as a write to video memory where it
// overlaps it; the run for reading marks nothing.
std::span<std::uint8_t> far_write_run(Far at, std::size_t count);
std::span<const std::uint8_t> far_read_run(Far at, std::size_t count);

// Room on the PC stack for a record that a call hands to DOS or to a decoder, for as long as
// the object lives. Records come and go in strict nesting, as stack frames do.
class StackRecord {
public:
    explicit StackRecord(std::uint16_t bytes);
    ~StackRecord();
    StackRecord(const StackRecord&) = delete;
    StackRecord& operator=(const StackRecord&) = delete;

    Far at() const { return at_; }

private:
    Far at_;
    std::uint16_t bytes_;
};

// A typed view of a record in PC memory, read as one block.
template <PcRecord Record>
Record far_load(Far at)
{
    Record record;
    far_read(at, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&record), sizeof record));
    return record;
}
