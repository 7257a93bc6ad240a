#include "host/startup.h"

#include <cstdio>

namespace host {

namespace {

constexpr int kCommandLineTooLong = 2;

}  // namespace

int run_program(machine::Machine& pc, const std::vector<std::string>& words, ProgramEntry entry)
{
    std::vector<Far> argv;
    std::uint32_t used = 0;
    for (const std::string& word : words) {
        if (used + word.size() + 1 > machine::kCommandLineSize) {
            std::fputs("vumo: the command line is too long\n", stderr);
            return kCommandLineTooLong;
        }
        // Each word gets a normalised pointer, so a long word still fits in its segment.
        Far at(static_cast<std::uint16_t>(machine::kCommandLine.seg() + used / 16), static_cast<std::uint16_t>(used % 16));
        pc.memory().write(at, std::span(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
        pc.memory().write8(at + static_cast<unsigned>(word.size()), 0);
        argv.push_back(at);
        used += static_cast<std::uint32_t>(word.size() + 1);
    }
    if (words.size() == 2) {
        const std::string& name = words[1];
        pc.monitor().set_title(name.substr(name.find_last_of('/') + 1));
    }
    int status = entry(static_cast<int>(argv.size()), argv.data());
    // The program has ended, so no frame is half drawn: the monitor may show what it left.
    pc.snapshot();
    return status;
}

}  // namespace host
