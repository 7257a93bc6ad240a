/*
 * Holds the usage and help texts and turns the words of the command line into Options. The shared
 * reader in toolsupport is given two callbacks: one files a word as a file name, the other knows
 * the two options that belong to this tool alone.
 */
#include "tools/fliinfo/fliinfo_options.h"

namespace fliinfo {

const char* const kUsage = "usage: vumo-fliinfo [--frames] [--json] FILE...\n";

const char* const kHelp = "Tells what is inside FLI and FLC animation files, read by vumo's own decoder: the header,\n"
                          "a summary (frames, length of one pass, largest frame, colours used, whether it loops\n"
                          "seamlessly) and, for a damaged file, the first fault with its frame and byte offset.\n"
                          "\n"
                          "  --frames     a line for each frame and each of its chunks: offsets, sizes, what changed\n"
                          "  --json       one JSON document a file, a line each (its schema: man vumo-fliinfo)\n"
                          "  -h, --help   this text\n"
                          "  --version    the version of vumo\n"
                          "\n"
                          "Exit status: 0 every file is a whole FLI or FLC file, 1 some file is damaged or is not one\n"
                          "(its report is still printed), 2 usage.\n";

Options parse_options(std::span<const std::string> args)
{
    Options options = toolsupport::read_command_line<Options>(
        args, [](Options& o, const std::string& word) { o.files.push_back(word); },
        [](Options& o, const std::string& word, toolsupport::Words&) {
            // False says that the word is neither of these two options; nothing in Options has
            // been touched then.
            if (word == "--frames")
                o.frames = true;
            else if (word == "--json")
                o.json = true;
            else
                return false;
            return true;
        });
    // Help and version need no file, so a missing name is refused only where something was to be
    // inspected. main prints the error with kUsage.
    if (!options.help && !options.version && options.files.empty())
        throw UsageError("no file named");
    return options;
}

}  // namespace fliinfo
