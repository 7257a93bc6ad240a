#include "host/startup.h"

#include <cstdio>

#include "host/optionword.h"
#include "host/otherkind.h"

namespace host {

namespace {

// Puts each word into the command line's region of PC memory and its address into `argv`;
// false when the words do not all fit.
bool put_command_line(machine::Memory& memory, const std::vector<std::string>& words, std::vector<Far>& argv)
{
    std::uint32_t used = 0;
    for (const std::string& word : words) {
        if (used + word.size() + 1 > machine::kCommandLineSize)
            return false;
        // Each word gets a normalised pointer, so a long word still fits in its segment.
        Far at(static_cast<std::uint16_t>(machine::kCommandLine.seg() + used / 16),
               static_cast<std::uint16_t>(used % 16));
        memory.write(at, std::span(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()));
        memory.write8(at + static_cast<unsigned>(word.size()), 0);
        argv.push_back(at);
        used += static_cast<std::uint32_t>(word.size() + 1);
    }
    return true;
}

}  // namespace

int run_program(machine::Machine& pc, const std::vector<std::string>& words, ProgramEntry entry)
{
    std::vector<Far> argv;
    if (!put_command_line(pc.memory(), words, argv)) {
        std::fputs("vumo: the command line is too long\n", stderr);
        // What the program expects is the program's to say: run with its name alone, as for any
        // other wrong command line, it prints its usage lines and ends with its usage status.
        argv.clear();
        put_command_line(pc.memory(), {"vumo"}, argv);
    } else if (words.size() == 2) {
        const std::string& name = words[1];
        pc.monitor().set_title(name.substr(name.find_last_of('/') + 1));
    }
    int status = entry(static_cast<int>(argv.size()), argv.data());
    // Only a file the program opened and refused gets the hint: a display refusal comes first.
    if (status == 1 && words.size() == 2 && pc.dos().calls(0x3D) > 0 && is_flc_file(words[1]))
        std::fputs(kFlcHint, stderr);
    // The program said it cannot find the file; a word like `--help` was meant as an option.
    if (status == 1 && words.size() == 2 && pc.dos().calls(0x3D) > 0 && is_option_word(words[1]))
        std::fputs(usage_hint(words[1]).c_str(), stderr);
    // The program has ended, so no frame is half drawn: the monitor may show what it left.
    pc.snapshot();
    return status;
}

}  // namespace host
