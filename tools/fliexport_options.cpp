/*
 * Reads the command line from left to right into an Options, then picks the format from the ending
 * of the output's name. The format is settled after the last word, since -o may stand anywhere.
 * Whatever is wrong is thrown as a UsageError, and a request for help ends the reading before the
 * checks for missing names.
 */
#include "fliexport_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace fliexport {

const char* const kUsage =
    "Usage: vumo-fliexport FILE.fli -o OUT.gif [--once] [--min-delay MS]\n"
    "       vumo-fliexport FILE.fli -o OUT.webp [--once] [--min-delay MS]\n"
    "       vumo-fliexport FILE.fli -o 'DIR/frame-%04d.png'\n";

// The default of 20 is spelled out in this text, so it has to change together with
// kDefaultMinDelayMs.
const char* const kHelp =
    "Converts a FLI animation to an animated GIF, a lossless animated WebP, or one indexed PNG\n"
    "per frame, in the colours and at the pace vumo plays it: frames 1 to the last, never the\n"
    "ring frame. The output appears only when it is whole.\n"
    "  -o, --output OUT      OUT.gif, OUT.webp, or a PNG name with one %d (as %04d) for the\n"
    "                        frame's number\n"
    "  --once                play the GIF or WebP once; without it, it loops for ever\n"
    "  --min-delay MS        frames due less than MS milliseconds after the one before are\n"
    "                        merged into the next (GIF and WebP); default 20, 0 keeps all\n"
    "  -h, --help            show this text\n";

namespace {

using toolsupport::Words;

// from_chars skips no spaces and takes no sign for an unsigned value, so " 5", "+5" and "-5" fail.
// "20ms" is read as 20 but leaves `end` at the m, which is refused. The upper limit keeps the cast
// to int from changing the value.
int parse_min_delay(const std::string& text)
{
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value > static_cast<unsigned>(std::numeric_limits<int>::max()))
        throw UsageError("--min-delay takes whole milliseconds, 0 or more, not \"" + toolsupport::shown_name(text) + "\"");
    return static_cast<int>(value);
}

// Compares backwards from the last character. Only `text` is lowered, so `ending` must be given in
// lower case: "OUT.GIF" matches ".gif". The size test keeps the walk from passing the start of a
// shorter text.
bool ends_with(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size())
        return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

void choose_format(Options& options)
{
    if (ends_with(options.output, ".gif")) {
        options.format = Format::kGif;
    } else if (ends_with(options.output, ".webp")) {
        options.format = Format::kWebp;
    } else if (ends_with(options.output, ".png")) {
        options.format = Format::kPngFrames;
        // The whole output name is parsed, directories included, so a % in a directory's name
        // counts too.
        options.pattern = FramePattern::parse(options.output);
        if (!options.pattern)
            throw UsageError("a PNG output is one file per frame: its name needs exactly one %d (as in "
                             "frame-%04d.png) and no other % but %%");
    } else {
        throw UsageError("the output's name must end in .gif, .webp or .png");
    }
}

// A lone "-" is taken as a file name, not an option.
bool is_option(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace

Options parse_options(std::span<const std::string> args)
{
    Options options;
    Words words(args);
    bool only_files = false;
    while (!words.done()) {
        const std::string& word = words.take();
        if (only_files || !is_option(word)) {
            if (!options.input.empty())
                throw UsageError("one FLI file at a time");
            options.input = word;
        } else if (word == "--") {
            // From here on words are files even with a leading dash, so "-- -a.fli" reads -a.fli.
            // A second "--" would be a file name as well.
            only_files = true;
        } else if (word == "-h" || word == "--help") {
            // Returns at once: later words are not looked at, and input and output may be empty,
            // so a caller must test `help` first. A mistake earlier in the line has already
            // thrown.
            options.help = true;
            return options;
        } else if (word == "-o" || word == "--output") {
            options.output = words.value_of(word);
        } else if (word == "--once") {
            options.once = true;
        } else if (word == "--min-delay") {
            options.min_delay_ms = parse_min_delay(words.value_of(word));
        } else {
            throw UsageError("unknown option " + toolsupport::shown_name(word));
        }
    }
    if (options.input.empty())
        throw UsageError("no FLI file");
    if (options.output.empty())
        throw UsageError("no output (-o OUT.gif, OUT.webp or 'DIR/frame-%04d.png')");
    choose_format(options);
    return options;
}

}  // namespace fliexport
