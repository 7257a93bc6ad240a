#include "machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "format/units.h"
#include "machine/vgastatus.h"

namespace machine {

namespace {

Machine* installed_machine = nullptr;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// The fraction that the frame clock reads from the timer changes every 256 cycles (one clock
// unit), at cycles that are 1 past a multiple of 256 (where the counter's high byte steps down).
constexpr std::int64_t kCyclesPerClockUnit = format::kTimerCyclesPerClockUnit;

std::int64_t clock_unit(std::int64_t cycles) { return (cycles + kCyclesPerClockUnit - 1) / kCyclesPerClockUnit; }

std::uint16_t unknown_function() { return kFlagInterruptEnable | kFlagCarry; }

// The calls that leave the machine: DOS's file functions (open, close, read, write, seek), which
// reach a host file or the console, and the mode query, which asks the monitor. DOS's memory
// calls stay inside the machine, as do functions it does not offer, and with files_inside (the
// host's files in its own memory) every file function but the write.
bool leaves_machine(std::uint8_t number, const Registers& regs, bool files_inside)
{
    if (number == 0x10)
        return regs.ah() == 0x0F;
    if (number != 0x21)
        return false;
    switch (regs.ah()) {
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x42: return !files_inside;
    case 0x40: return true;
    default: return false;
    }
}

}  // namespace

// Whole seconds and what is left are scaled apart, so that every product fits 64 bits: a day's
// nanoseconds times the timer's rate would not. Every poll of the clock converts, and a 128-bit
// division is a call into a software routine where the host has no such instruction (WebAssembly).
std::int64_t cycles_at(std::int64_t nanos)
{
    return nanos / kNanosPerSecond * format::kTimerHz + nanos % kNanosPerSecond * format::kTimerHz / kNanosPerSecond;
}

std::int64_t nanos_at_cycle(std::int64_t cycles)
{
    return cycles / format::kTimerHz * kNanosPerSecond +
           (cycles % format::kTimerHz * kNanosPerSecond + format::kTimerHz - 1) / format::kTimerHz;
}

Machine::Machine(TimeBase& time, Monitor& monitor)
    : memory_(std::make_unique<Memory>()), time_(time), machine_time_(time), monitor_(monitor),
      heap_(kHeapFirstSegment, kHeapEndSegment), dos_(*memory_, heap_),
      stack_pointer_(static_cast<std::uint16_t>(kStackSize))
{
}

Machine::~Machine()
{
    if (installed_machine == this)
        installed_machine = nullptr;
}

void Machine::note_activity()
{
    last_clock_unit_ = -1;
    last_status_phase_ = -1;
    clock_answered_at_ = -1;
}

std::uint16_t Machine::interrupt(std::uint8_t number, Registers& regs)
{
    if (number != 0x1A)
        note_activity();
    // What leaves the machine happens at the machine's time, not before it.
    if (leaves_machine(number, regs, files_inside_))
        machine_time_.catch_up();
    if (interrupt_observer_)
        interrupt_observer_(number, regs);
    switch (number) {
    case 0x21: return dos_.service(regs);
    case 0x10: return video_bios(regs);
    case 0x1A: return time_bios(regs);
    default: return unknown_function();
    }
}

std::uint16_t Machine::video_bios(Registers& regs)
{
    if (regs.ah() != 0x0F)
        return unknown_function();
    bool graphics = monitor_.shows_mode13h();
    regs.set_al(graphics ? 0x13 : 0x03);
    regs.set_ah(graphics ? 40 : 80);
    regs.bx = static_cast<std::uint16_t>(regs.bx & 0x00FF);  // BH: active page 0
    return kFlagInterruptEnable;
}

std::uint16_t Machine::time_bios(Registers& regs)
{
    if (regs.ah() != 0x00)
        return unknown_function();
    dos_.drop_read_ahead();
    show_changes();
    std::int64_t when = clock_poll_time();
    clock_answered_at_ = when;
    if (clock_observer_)
        clock_observer_(when);
    std::int64_t cycles = cycles_at(when);
    std::int64_t day = cycles / format::kTimerCyclesPerDay;
    auto ticks = static_cast<std::uint32_t>((cycles % format::kTimerCyclesPerDay) / format::kTimerCyclesPerTick);
    regs.cx = static_cast<std::uint16_t>(ticks >> 16);
    regs.dx = static_cast<std::uint16_t>(ticks & 0xFFFF);
    regs.set_al(day != last_tick_day_ ? 1 : 0);  // midnight passed since the last reading
    last_tick_day_ = day;
    return kFlagInterruptEnable;
}

std::int64_t Machine::clock_poll_time()
{
    std::int64_t now = machine_time_.now();
    std::int64_t unit = clock_unit(cycles_at(now));
    if (unit == last_clock_unit_) {
        std::int64_t polled_at = now;
        now = nanos_at_cycle(unit * kCyclesPerClockUnit + 1);
        machine_time_.run_to(now, polled_at);
        ++unit;
    }
    last_clock_unit_ = unit;
    return now;
}

// A latch right after a reading of the tick count is taken at the instant that reading answered
// for, so that a wake-up that came late does not also make the counter late. The time is looked
// at only where the timer takes a count: the reading's second latch, which the timer ignores,
// would otherwise cost a look at the host's clock at every poll (in a browser, a call out of
// the program).
void Machine::write_timer_control(std::uint8_t value)
{
    std::int64_t answered = std::exchange(clock_answered_at_, -1);
    std::int64_t cycles = 0;
    if (pit_.latches_count(value))
        cycles = cycles_at(answered >= 0 ? answered : machine_time_.now());
    pit_.write_control(value, static_cast<std::uint64_t>(cycles));
}

// A latched count is read without looking at the time, as above.
std::uint8_t Machine::read_timer()
{
    std::int64_t cycles = pit_.reads_live_count() ? cycles_at(machine_time_.now()) : 0;
    return pit_.read_counter(static_cast<std::uint64_t>(cycles));
}

std::uint8_t Machine::read_status()
{
    dos_.drop_read_ahead();
    show_changes();
    std::int64_t now = machine_time_.now();
    std::int64_t phase = status_phase(now);
    if (phase == last_status_phase_) {
        std::int64_t polled_at = now;
        now = next_status_change(now);
        machine_time_.run_to(now, polled_at);
        phase = status_phase(now);
    }
    last_status_phase_ = phase;
    return in_retrace(now) ? kStatusRetrace | kStatusDisplayDisabled : 0;
}

std::uint8_t Machine::in(std::uint16_t port)
{
    switch (port) {
    case 0x40: return read_timer();
    case 0x3C9: return dac_.read_data();
    case 0x3DA: return read_status();
    default: return 0xFF;  // nothing answers on the bus
    }
}

void Machine::out(std::uint16_t port, std::uint8_t value)
{
    if (port_observer_)
        port_observer_(port, value);
    if (port != 0x40 && port != 0x43)
        note_activity();
    switch (port) {
    case 0x43: write_timer_control(value); break;
    case 0x40: pit_.write_counter(value); break;
    case 0x3C7: dac_.read_index(value); break;
    case 0x3C8: dac_.write_index(value); break;
    case 0x3C9: dac_.write_data(value); break;
    default: break;
    }
}

void Machine::snapshot(bool forced)
{
    machine_time_.catch_up();
    show_changes(forced);
}

void Machine::show_changes(bool forced)
{
    bool changed = memory_->take_video_dirty();
    changed = dac_.take_dirty() || changed;
    if (!changed && !forced)
        return;
    machine_time_.catch_up();
    auto picture = memory_->picture();
    std::copy(picture.begin(), picture.end(), shot_->pixels.begin());
    shot_->dac = dac_.colors();
    monitor_.show(*shot_);
}

Far Machine::push(std::uint16_t bytes)
{
    auto rounded = static_cast<std::uint16_t>((bytes + 1u) & ~1u);
    if (rounded > stack_pointer_) {
        std::fputs("vumo: the machine's stack overflowed\n", stderr);
        std::abort();
    }
    stack_pointer_ = static_cast<std::uint16_t>(stack_pointer_ - rounded);
    return Far(kStackSegment, stack_pointer_);
}

void Machine::pop(std::uint16_t bytes)
{
    auto rounded = static_cast<std::uint16_t>((bytes + 1u) & ~1u);
    stack_pointer_ = static_cast<std::uint16_t>(stack_pointer_ + rounded);
}

Installed::Installed(Machine& machine) { installed_machine = &machine; }

Installed::~Installed() { installed_machine = nullptr; }

Machine* installed() { return installed_machine; }

Machine& current_machine()
{
    if (installed_machine == nullptr) {
        std::fputs("vumo: no machine is running\n", stderr);
        std::abort();
    }
    return *installed_machine;
}

}  // namespace machine
