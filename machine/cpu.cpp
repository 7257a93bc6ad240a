#include "cpu.h"

#include "machine.h"

std::uint16_t cpu_interrupt(std::uint8_t number, Registers& regs)
{
    return machine::current_machine().interrupt(number, regs);
}

std::uint8_t cpu_in(std::uint16_t port) { return machine::current_machine().in(port); }

void cpu_out(std::uint16_t port, std::uint8_t value) { machine::current_machine().out(port, value); }

StackRecord::StackRecord(std::uint16_t bytes) : at_(machine::current_machine().push(bytes)), bytes_(bytes) {}

StackRecord::~StackRecord() { machine::current_machine().pop(bytes_); }
