// The processor face, over whichever machine is installed.
#include "machine/cpu.h"

#include "machine/machine.h"

namespace {

// Looked up at each call and not kept, so the far_ functions below follow whichever machine is
// installed at that moment.
machine::Memory& memory() { return machine::current_machine().memory(); }

}  // namespace

std::uint16_t cpu_interrupt(std::uint8_t number, Registers& regs)
{
    return machine::current_machine().interrupt(number, regs);
}

std::uint8_t cpu_in(std::uint16_t port) { return machine::current_machine().in(port); }

void cpu_out(std::uint16_t port, std::uint8_t value) { machine::current_machine().out(port, value); }

// The push comes first and its result is the record's address. If it throws, the destructor does
// not run, so nothing is popped that was not pushed.
StackRecord::StackRecord(std::uint16_t bytes) : at_(machine::current_machine().push(bytes)), bytes_(bytes) {}

// Gives back the same byte count that was pushed, with no address to check it by, so records must
// end in the reverse order of their making.
StackRecord::~StackRecord() { machine::current_machine().pop(bytes_); }

std::uint8_t far_read8(Far at) { return memory().read8(at); }
void far_write8(Far at, std::uint8_t value) { memory().write8(at, value); }
void far_fill(Far at, std::size_t count, std::uint8_t value) { memory().fill(at, count, value); }
void far_copy(Far to, Far from, std::size_t count) { memory().copy(to, from, count); }
void far_read(Far from, std::span<std::uint8_t> into) { memory().read(from, into); }
void far_write(Far to, std::span<const std::uint8_t> from) { memory().write(to, from); }
std::span<std::uint8_t> far_write_run(Far at, std::size_t count) { return memory().write_run(at, count); }
std::span<const std::uint8_t> far_read_run(Far at, std::size_t count) { return memory().read_run(at, count); }
