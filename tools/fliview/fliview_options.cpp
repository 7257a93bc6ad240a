/*
 * Turns the command line into options and holds the usage and help texts. `parse_options` hands
 * the words to the shared reader, which calls back to `take_option` for options and collects the
 * other words as files in the order given. Values are checked as they are read, and a bad one is
 * thrown as a UsageError, which `main` prints with the usage line.
 */
#include "tools/fliview/fliview_options.h"

#include <charconv>
#include <limits>
#include <optional>

#include "viewer/schedule.h"

namespace fliview {

const char* const kUsage =
    "Usage: vumo-view FILE... [--loop] [--pace X] [--start FRAME] [--paused] [--fullscreen] [--terminal]\n";

// Ends in "Keys:" because `main` prints the viewer's list of keys straight after it; a new option
// belongs above that line.
const char* const kHelp = "Plays FLI and FLC files one after another, each at its own pace, size and pixel shape,\n"
                          "in a window where there is a display and in the terminal otherwise. A file's last\n"
                          "frame stays for one pause, then the next file plays; the last file's stays until a key.\n"
                          "  --loop           play each file round and round, through its ring frame\n"
                          "  --pace X         play at X times the file's pace: 1/16, 1/8, 1/4, 1/2, 1, 2, 4, 8 or 16\n"
                          "  --start FRAME    start each file at frame FRAME (the last where it has fewer)\n"
                          "  --paused         start each file paused\n"
                          "  --fullscreen     open the window full screen\n"
                          "  --terminal       draw in the terminal even where a window could open\n"
                          "  --version        show the version\n"
                          "  -h, --help       show this text\n"
                          "Keys:\n";

namespace {

// The whole text must be a number from 1: "12a" stops at the a and is refused though 12 was read,
// "0" and "-3" fail the last test, and a number too large for an int comes back as an error.
std::optional<int> parse_count(const std::string& text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}

// Returns false for a word it does not know, leaving the reader to deal with it. An option given
// twice keeps its later value.
bool take_option(Options& options, const std::string& word, toolsupport::Words& words)
{
    if (word == "--loop") {
        options.loop = true;
    } else if (word == "--paused") {
        options.paused = true;
    } else if (word == "--fullscreen") {
        options.fullscreen = true;
    } else if (word == "--terminal") {
        options.terminal = true;
    } else if (word == "--pace") {
        const std::string& value = words.value_of(word);
        std::optional<int> pace = parse_pace(value);
        if (!pace)
            throw UsageError("--pace takes 1/16, 1/8, 1/4, 1/2, 1, 2, 4, 8 or 16, not " + toolsupport::shown_name(value));
        options.pace = *pace;
    } else if (word == "--start") {
        const std::string& value = words.value_of(word);
        std::optional<int> start = parse_count(value);
        if (!start)
            throw UsageError("--start takes a frame number from 1, not " + toolsupport::shown_name(value));
        options.start = *start;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Returns the power of two, not the factor: "1/4" gives -2, "1" gives 0 and "8" gives 3. Since 0
// is a valid pace, a text that fits none gives no value at all.
std::optional<int> parse_pace(const std::string& text)
{
    // One trailing x is dropped, so "2x" reads as "2"; an "x" alone becomes empty and matches
    // nothing.
    std::string value = text;
    if (!value.empty() && (value.back() == 'x' || value.back() == 'X'))
        value.pop_back();
    for (int exponent = viewer::kSlowestPace; exponent <= viewer::kFastestPace; ++exponent) {
        int power = 1 << (exponent < 0 ? -exponent : exponent);
        std::string whole = std::to_string(power);
        if (exponent >= 0 && (value == whole || value == whole + ".0"))
            return exponent;
        if (exponent < 0) {
            // For exponent -3 the power is 8 and the text "0.125000" is trimmed to "0.125", so
            // "1/8", "0.125" and ".125" all match. Six decimals are exact down to 1/64; a slower
            // pace would be rounded here and its exact decimal refused.
            std::string decimal = std::to_string(1.0 / power);  // 0.500000 and so on
            while (decimal.back() == '0')
                decimal.pop_back();
            if (value == "1/" + whole || value == decimal || value == decimal.substr(1))
                return exponent;
        }
    }
    return std::nullopt;
}

Options parse_options(std::span<const std::string> args)
{
    Options options = toolsupport::read_command_line<Options>(
        args, [](Options& o, const std::string& word) { o.files.push_back(word); }, take_option);
    // Help and version need no file, as `main` answers them before it plays anything.
    if (!options.help && !options.version && options.files.empty())
        throw UsageError("no file to play");
    return options;
}

}  // namespace fliview
