// The stand-in PC: memory, heap, DOS, BIOS video and time-of-day services, the interval timer,
// the VGA's colour table and status register, and a monitor, all on one time base.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "machine/cpu.h"
#include "machine/dac.h"
#include "machine/dos.h"
#include "machine/heap.h"
#include "machine/machinetime.h"
#include "machine/memory.h"
#include "machine/monitor.h"
#include "machine/pit.h"
#include "machine/timebase.h"

namespace machine {

class Machine {
public:
    Machine(TimeBase& time, Monitor& monitor);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::uint16_t interrupt(std::uint8_t number, Registers& regs);
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);

    Memory& memory() { return *memory_; }
    Heap& heap() { return heap_; }
    Dos& dos() { return dos_; }
    Pit& timer() { return pit_; }
    Dac& dac() { return dac_; }
    Monitor& monitor() { return monitor_; }
    TimeBase& time() { return time_; }

    // The host's files live in its own memory, where nothing else reads or writes them (the web
    // page's worker holds the one file it plays): opening, reading, seeking and closing them then
    // reach nothing outside the machine and need not wait for the host to catch up, which spares
    // the host a sleep for every read. Writing still does: it may reach the console.
    void keep_files_inside() { files_inside_ = true; }

    // Shows the monitor what video memory and the DAC hold now, if anything changed since the
    // last snapshot (or always, when forced), once the host has caught up with the machine's
    // time, whether anything changed or not: the host calls it when the program has ended.
    void snapshot(bool forced = false);

    // For tests and tools: called with the time of every answer of the time-of-day service (the
    // machine's time, which the host's reaches only when something leaves the machine).
    void observe_clock(std::function<void(std::int64_t when)> observer) { clock_observer_ = std::move(observer); }
    // For tools: called with every software interrupt's number and registers before its service,
    // once the host has caught up with the machine if the call leaves the machine.
    void observe_interrupts(std::function<void(std::uint8_t number, const Registers& regs)> observer)
    {
        interrupt_observer_ = std::move(observer);
    }
    // For tests: called with every port write, in order, before the device sees it.
    void observe_ports(std::function<void(std::uint16_t port, std::uint8_t value)> observer)
    {
        port_observer_ = std::move(observer);
    }

    // The PC stack for records a call keeps in PC memory.
    Far push(std::uint16_t bytes);
    void pop(std::uint16_t bytes);

private:
    std::uint16_t video_bios(Registers& regs);
    std::uint16_t time_bios(Registers& regs);
    std::uint8_t read_status();
    // The snapshot that a poll of the clock or the status port takes, if anything changed.
    void show_changes(bool forced = false);

    // Idle, don't spin: a poll that comes before its answer can have changed runs the machine's
    // time on to the next change and answers with the state at that change, without the host
    // sleeping (machinetime.h). Only a busy loop does that: once the program has done anything
    // else in between (read a file, loaded a colour), a poll is a fresh question and is
    // answered at once, as the hardware would.
    std::int64_t clock_poll_time();
    void write_timer_control(std::uint8_t value);
    std::uint8_t read_timer();
    void note_activity();

    std::unique_ptr<Memory> memory_;
    TimeBase& time_;
    MachineTime machine_time_;
    Monitor& monitor_;
    Heap heap_;
    Dos dos_;
    Pit pit_;
    Dac dac_;
    std::uint16_t stack_pointer_;
    std::int64_t last_clock_unit_ = -1;
    std::int64_t last_status_phase_ = -1;
    std::int64_t last_tick_day_ = 0;
    std::function<void(std::int64_t)> clock_observer_;
    std::function<void(std::uint16_t, std::uint8_t)> port_observer_;
    std::function<void(std::uint8_t, const Registers&)> interrupt_observer_;
    std::int64_t clock_answered_at_ = -1;
    bool files_inside_ = false;
    std::unique_ptr<Snapshot> shot_ = std::make_unique<Snapshot>();
};

// Makes `machine` the one that the processor primitives reach, for as long as the object lives.
class Installed {
public:
    explicit Installed(Machine& machine);
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

Machine& current_machine();
// The installed machine, or null: for a host-side owner that must know whether the primitives
// still reach its machine before it uses them.
Machine* installed();

// The clock arithmetic of the time base, shared with tests, for times from the machine's start
// of day on (never negative), exact for a century of them.
std::int64_t cycles_at(std::int64_t nanos);
std::int64_t nanos_at_cycle(std::int64_t cycles);  // the first nanosecond of that cycle

}  // namespace machine
