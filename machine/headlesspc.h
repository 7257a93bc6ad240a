// A whole stand-in PC for programs that decode FLI files without showing them: simulated time
// (so waits for the clock or the retrace end at once), a monitor that keeps nothing, and the
// machine itself, installed as the one the processor primitives reach for as long as the object
// lives. Only one machine can be installed at a time.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "machine/headless.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/timebase.h"

namespace machine {

class HeadlessPc {
public:
    HeadlessPc() : monitor_(true, 0), machine_(time_, monitor_), installed_(machine_) {}
    HeadlessPc(const HeadlessPc&) = delete;
    HeadlessPc& operator=(const HeadlessPc&) = delete;

    // Puts `text` and a terminating zero where the program keeps its command line, and returns
    // where it went: the form in which the library takes a file name. Each call overwrites the
    // text of the one before.
    Far put_text(std::string_view text)
    {
        if (text.size() >= kCommandLineSize)
            throw std::length_error("machine: text longer than the command-line area");
        auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        machine_.memory().write(kCommandLine, std::span(bytes, text.size()));
        machine_.memory().write8(kCommandLine + static_cast<unsigned>(text.size()), 0);
        return kCommandLine;
    }

    Machine& machine() { return machine_; }

private:
    SimulatedTimeBase time_;
    HeadlessMonitor monitor_;
    Machine machine_;
    Installed installed_;
};

}  // namespace machine
